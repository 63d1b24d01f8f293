#include "foundation/JsonFile.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "foundation/FileManager.h"

namespace foundation::json {

namespace {

// The deepest nesting of arrays and objects in the text, brackets inside strings not counted.
int nestingDepth(std::string_view text) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// The parsed text; none, with the reason in *problem, when it is deeper than the limit or not
// valid JSON.
std::optional<nlohmann::json> parse(std::string_view text, int maximumDepth, std::string* problem) {
    if (nestingDepth(text) > maximumDepth) {
        if (problem) *problem = "it is nested more than " + std::to_string(maximumDepth) + " levels deep";
        return std::nullopt;
    }
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        if (problem) *problem = "it is not valid JSON";
        return std::nullopt;
    }
    return parsed;
}

} // namespace

std::optional<nlohmann::json> readFile(const std::string& path, const Limits& limits, std::string* problem) {
    Error error;
    auto content = files::readFile(path, &error, limits.maximumBytes);
    if (!content) {
        if (problem)
            *problem = error.code == EFBIG
                           ? "it is larger than " + std::to_string(limits.maximumBytes) + " bytes"
                           : error.localizedDescription;
        return std::nullopt;
    }
    return parse(*content, limits.maximumDepth, problem);
}

} // namespace foundation::json
