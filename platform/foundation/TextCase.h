#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace foundation {

// The text in lower case, byte by byte (std::tolower): file names, extensions and words
// compared without regard to case.
inline std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace foundation
