#pragma once

#include <optional>

namespace tessaly {

// Which white keys carry a note-name label.
enum class KeyLabelType {
    none = 0,        // no labels
    plainSingle = 1, // every C
    plainEach = 2,   // every white key
    colorEach = 3,   // every white key, on the colour of its octave
};

inline std::optional<KeyLabelType> keyLabelTypeFromRaw(long long raw) {
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<KeyLabelType>(raw);
}

} // namespace tessaly
