/*
 * Maps an error to user text by checking, in order: a failure reason in userInfo, two fixed codes,
 * a set of connection codes that get a prefix, and finally the plain description.
 */
#include "Players/ErrorMessage.h"

#include <algorithm>
#include <array>

namespace tessaly {

namespace {

bool isConnectionError(int code) {
    // Codes that get the "Connection error. " prefix; any other code falls through to the bare
    // description.
    constexpr std::array<int, 8> codes{-1003, -1004, -1005, -1006, -1008, -1009, -1018, -1019};
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

} // namespace

std::string errorMessage(const foundation::Error& error) {
    // A failure reason in userInfo wins even over the known codes.
    if (const auto reason = error.userInfo.find(foundation::localizedFailureReasonKey);
        reason != error.userInfo.end())
        return reason->second;
    if (error.code == -1001) return "Request timeout";
    if (error.code == -1011) return "Server error. Please try again later.";
    if (isConnectionError(error.code)) return "Connection error. " + error.localizedDescription;
    return error.localizedDescription;
}

} // namespace tessaly
