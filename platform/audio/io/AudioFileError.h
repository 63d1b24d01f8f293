#pragma once

#include "foundation/Error.h"

#include <string>

namespace audio {

// Errors of the audio-file reader and writer, in the platform error object's domain "audio.AudioFile".
enum class AudioFileError {
    fileNotFound = 1,
    unsupportedFormat = 2,
    readFailed = 3,
    writeFailed = 4,
};

inline constexpr const char* audioFileErrorDomain = "audio.AudioFile";

// Builds the error for the file at path; detail is the decoder's own reason, kept
// as the failure reason so that an alert can show it.
foundation::Error makeAudioFileError(AudioFileError code, const std::string& path, const std::string& detail);

// Fills *error when error is not null.
void reportAudioFileError(foundation::Error* error, AudioFileError code, const std::string& path,
                          const std::string& detail);

} // namespace audio
