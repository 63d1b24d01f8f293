#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tessaly {

inline constexpr const char* defaultTakeName = "Recording 1";
inline constexpr const char* takeFileExtension = ".mid";
// A take's file name, with its extension, fits the 255 bytes a Linux file name may have.
inline constexpr std::size_t maximumTakeNameBytes = 251;
// How many names of a series the search for a free name tries before it ends with a suffixed
// name: a series can be used up, or go round in a circle at the length limit.
inline constexpr int takeNameSeriesSearch = 1000;

// The name as it may become a file name: "/" and control characters replaced by "-", cut to
// at most 251 UTF-8 bytes on a character boundary, empty replaced by "Recording 1". None for
// "." and "..", which name folders.
std::optional<std::string> safeTakeName(const std::string& name);

// The next name to try when a name is taken: its trailing number, without leading zeros,
// raised by one as text (so no number is too large), or " 2" added when it has none or when the
// raised number alone would not fit. The result stays within 251 bytes by shortening what comes
// before the number.
std::string nextTakeName(const std::string& name);

// The name with its trailing number, if it has one, reset to 1, then a space and `suffix`; the
// result stays within 251 bytes by shortening what comes before the number.
std::string suffixedTakeName(const std::string& name, const std::string& suffix);

} // namespace tessaly
