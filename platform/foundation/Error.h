#pragma once

#include <map>
#include <string>

namespace foundation {

// The user-info key of an error's failure reason.
inline constexpr const char* localizedFailureReasonKey = "NSLocalizedFailureReason";

// The platform error object: returned (never thrown) across the platform boundary.
struct Error {
    std::string domain;
    int code = 0;
    std::map<std::string, std::string> userInfo;
    std::string localizedDescription;

    bool operator==(const Error&) const = default;
};

} // namespace foundation
