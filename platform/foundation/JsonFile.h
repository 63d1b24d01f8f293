#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Reading JSON that a user may have written or damaged. Size and nesting are bounded before
// anything is parsed, so a hostile file costs at most a bounded read and never a deep recursion
// (the parsed value's destructor, comparisons and printing all recurse per level).
namespace foundation::json {

struct Limits {
    std::size_t maximumBytes;
    int maximumDepth; // arrays and objects nested inside one another
};

// The parsed file; none, with the reason in *problem, when it cannot be read, is longer than the
// limit, is nested deeper than the limit or is not valid JSON.
std::optional<nlohmann::json> readFile(const std::string& path, const Limits& limits,
                                       std::string* problem = nullptr);

} // namespace foundation::json
