#pragma once

#include <cstdint>
#include <string_view>

namespace audio {

using FourCharCode = uint32_t;

// A four-character code from its text, first character in the highest byte.
constexpr FourCharCode fourCharCode(std::string_view text) {
    FourCharCode code = 0;
    for (size_t i = 0; i < 4; ++i) {
        const auto byte =
            i < text.size() ? static_cast<unsigned char>(text[i]) : static_cast<unsigned char>(' ');
        code = (code << 8) | byte;
    }
    return code;
}

} // namespace audio
