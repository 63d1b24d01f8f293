/*
 * Opens an audio file chosen by its extension. The path must name a regular file. The lowercased
 * extension then picks SndFileAudioFile or FfmpegAudioFile. If no reader claims the extension, or
 * the chosen reader returns null, the result is an unsupportedFormat error whose detail is the
 * reason string. silenceNonFiniteSamples zeroes NaN and infinite samples of decoded channels in
 * place.
 */
#include "audio/AudioFile.h"

#include "audio/io/AudioFileError.h"
#include "audio/io/AudioFileLimits.h"
#include "audio/io/FfmpegAudioFile.h"
#include "audio/io/SndFileAudioFile.h"
#include "foundation/TextCase.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace audio {

namespace {

// Drops the leading dot, so "Song.WAV" gives "wav". A path without an extension gives an empty
// string.
std::string lowercasedExtension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return foundation::lowercased(extension);
}

} // namespace

void silenceNonFiniteSamples(std::vector<std::vector<float>>& channels) {
    for (auto& channel : channels)
        for (float& sample : channel)
            if (!std::isfinite(sample)) sample = 0.0f;
}

// A file is read only as the container its extension names: libsndfile for the uncompressed
// formats and mp3, ffmpeg for the rest, each told the one format to expect.
std::shared_ptr<AudioFile> AudioFile::open(const std::string& path, foundation::Error* error) {
    std::error_code status;
    // With the error_code overloads, filesystem failures land in status instead of throwing, so an
    // unreadable path counts as not a regular file.
    if (!std::filesystem::is_regular_file(path, status)) {
        // Only a path that exists but is not a file, such as a directory, gets a detail. A missing
        // path gets an empty detail, which makeAudioFileError leaves out.
        const bool exists = std::filesystem::exists(path, status);
        reportAudioFileError(error, AudioFileError::fileNotFound, path,
                             exists ? "The path is not a file." : "");
        return nullptr;
    }
    const std::string extension = lowercasedExtension(path);
    // Both openers receive this by pointer. When neither containerFor accepts the extension, this
    // message is the error's reason.
    std::string reason = "Files with the extension \"" + extension + "\" are not read as audio.";
    std::shared_ptr<AudioFile> file;
    // SndFileAudioFile is asked first, so an extension that both accept goes to it.
    if (auto container = SndFileAudioFile::containerFor(extension))
        file = SndFileAudioFile::open(path, *container, &reason);
    else if (auto format = FfmpegAudioFile::containerFor(extension))
        file = FfmpegAudioFile::open(path, format, &reason);
    if (!file) reportAudioFileError(error, AudioFileError::unsupportedFormat, path, reason);
    return file;
}

} // namespace audio
