#pragma once

#include "audio/FourCharCode.h"

#include <cstdint>

namespace audio {

// Identifies an audio-unit class: type, subtype and manufacturer codes.
struct ComponentDescription {
    FourCharCode componentType = 0;
    FourCharCode componentSubType = 0;
    FourCharCode componentManufacturer = 0;
    uint32_t componentFlags = 0;
    uint32_t componentFlagsMask = 0;

    bool operator==(const ComponentDescription&) const = default;
};

// The music-device type of audio units that play notes.
inline constexpr FourCharCode musicDeviceComponentType = fourCharCode("aumu");
// The flag of components that may run inside a sandboxed process.
inline constexpr uint32_t sandboxSafeComponentFlag = 2;

} // namespace audio
