#include "audio/AudioFile.h"

#include "audio/io/AudioFileError.h"
#include "audio/io/FfmpegAudioFile.h"
#include "audio/io/SndFileAudioFile.h"

#include <filesystem>
#include <system_error>

namespace audio {

// libsndfile reads the uncompressed formats exactly and without decoding up front;
// whatever it does not know goes to ffmpeg.
std::shared_ptr<AudioFile> AudioFile::open(const std::string& path, foundation::Error* error) {
    std::error_code status;
    if (!std::filesystem::is_regular_file(path, status)) {
        reportAudioFileError(error, AudioFileError::fileNotFound, path,
                             std::filesystem::exists(path, status) ? "The path is not a file." : "");
        return nullptr;
    }
    std::string sndFileReason;
    if (auto file = SndFileAudioFile::open(path, &sndFileReason)) return file;
    std::string ffmpegReason;
    if (auto file = FfmpegAudioFile::open(path, &ffmpegReason)) return file;
    reportAudioFileError(error, AudioFileError::unsupportedFormat, path, ffmpegReason);
    return nullptr;
}

} // namespace audio
