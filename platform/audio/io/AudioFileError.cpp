/*
 * Builds the errors of the audio.AudioFile domain. The message names only the file's last path
 * component. The full path goes into userInfo under NSFilePath, and a non-empty detail becomes the
 * failure reason. reportAudioFileError is the same thing, written into an out-parameter that may
 * be null.
 */
#include "audio/io/AudioFileError.h"

#include <filesystem>

namespace audio {

namespace {

std::string describe(AudioFileError code, const std::string& name) {
    // readFailed breaks out to share the final return, which also covers any value outside the
    // four enumerators.
    switch (code) {
    case AudioFileError::fileNotFound:
        return "The file \"" + name + "\" couldn't be opened because there is no such file.";
    case AudioFileError::unsupportedFormat:
        return "The file \"" + name + "\" couldn't be opened because it isn't in a supported audio format.";
    case AudioFileError::writeFailed:
        return "The file \"" + name + "\" couldn't be saved.";
    case AudioFileError::readFailed:
        break;
    }
    return "The audio data of the file \"" + name + "\" couldn't be read.";
}

} // namespace

foundation::Error makeAudioFileError(AudioFileError code, const std::string& path,
                                     const std::string& detail) {
    foundation::Error error;
    error.domain = audioFileErrorDomain;
    error.code = static_cast<int>(code);
    // filename() strips the directories, so "/tmp/a/kick.wav" is shown as "kick.wav".
    error.localizedDescription = describe(code, std::filesystem::path(path).filename().string());
    error.userInfo["NSFilePath"] = path;
    // An empty detail adds no failure-reason key at all, rather than an empty one.
    if (!detail.empty()) error.userInfo[foundation::localizedFailureReasonKey] = detail;
    return error;
}

void reportAudioFileError(foundation::Error* error, AudioFileError code, const std::string& path,
                          const std::string& detail) {
    if (error) *error = makeAudioFileError(code, path, detail);
}

} // namespace audio
