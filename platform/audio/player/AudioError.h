#pragma once

#include "foundation/Error.h"

#include <string>

namespace audio {

// The platform's audio errors, by code, in the domain "audio.AudioError".
inline constexpr const char* audioErrorDomain = "audio.AudioError";
// A media resource that does not exist.
inline constexpr int audioErrorFileNotFound = -11881;

// An audio error with an empty user info.
inline foundation::Error makeAudioError(int code) {
    foundation::Error error;
    error.domain = audioErrorDomain;
    error.code = code;
    error.localizedDescription =
        "The operation could not be completed (audio error " + std::to_string(code) + ").";
    return error;
}

} // namespace audio
