#include "audio/io/SndFileAudioFile.h"

#include "audio/io/AudioFileError.h"

#include <sndfile.h>

#include <algorithm>
#include <new>

namespace audio {

namespace {

struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndFileHandle = std::unique_ptr<SNDFILE, SndFileCloser>;

// Frames read per call while de-interleaving.
constexpr sf_count_t chunkFrames = 4096;
constexpr sf_count_t maximumReservedFrames = sf_count_t{1} << 24;

// MPEG and Ogg streams without a length in their headers only have an estimate.
bool lengthIsEstimated(int format) {
    int major = format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_MPEG || major == SF_FORMAT_OGG;
}

bool countFrames(SNDFILE* file, int channelCount, sf_count_t* frames) {
    std::vector<float> scratch(static_cast<size_t>(chunkFrames) * channelCount);
    sf_count_t total = 0;
    for (sf_count_t read; (read = sf_readf_float(file, scratch.data(), chunkFrames)) > 0;)
        total += read;
    if (sf_error(file) != SF_ERR_NO_ERROR) return false;
    *frames = total;
    return true;
}

} // namespace

SndFileAudioFile::SndFileAudioFile(std::string path, double sampleRate, int64_t frameCount, int channelCount)
    : path_(std::move(path)), sampleRate_(sampleRate), frameCount_(frameCount), channelCount_(channelCount) {}

std::shared_ptr<SndFileAudioFile> SndFileAudioFile::open(const std::string& path, std::string* reason) {
    SF_INFO info{};
    SndFileHandle file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        if (reason) *reason = sf_strerror(nullptr);
        return nullptr;
    }
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        if (reason) *reason = "The file declares no channels, no sample rate or a negative length.";
        return nullptr;
    }
    sf_count_t frames = info.frames;
    if (lengthIsEstimated(info.format) && !countFrames(file.get(), info.channels, &frames)) {
        if (reason) *reason = sf_strerror(file.get());
        return nullptr;
    }
    return std::shared_ptr<SndFileAudioFile>(
        new SndFileAudioFile(path, info.samplerate, frames, info.channels));
}

std::optional<std::vector<std::vector<float>>> SndFileAudioFile::readChannels(foundation::Error* error) {
    SF_INFO info{};
    SndFileHandle file(sf_open(path_.c_str(), SFM_READ, &info));
    if (!file) {
        reportAudioFileError(error, AudioFileError::readFailed, path_, sf_strerror(nullptr));
        return std::nullopt;
    }
    if (info.channels != channelCount_) {
        reportAudioFileError(error, AudioFileError::readFailed, path_,
                             "The file changed since it was opened.");
        return std::nullopt;
    }

    std::vector<std::vector<float>> channels(channelCount_);
    try {
        // A header may claim any length: reserve at most what a sane sample needs and grow past it.
        auto reserved = static_cast<size_t>(std::min<sf_count_t>(info.frames, maximumReservedFrames));
        for (auto& channel : channels)
            channel.reserve(reserved);
        std::vector<float> interleaved(static_cast<size_t>(chunkFrames) * channelCount_);
        for (;;) {
            sf_count_t frames = sf_readf_float(file.get(), interleaved.data(), chunkFrames);
            if (frames <= 0) break;
            for (int c = 0; c < channelCount_; ++c) {
                auto& channel = channels[c];
                for (sf_count_t i = 0; i < frames; ++i)
                    channel.push_back(interleaved[i * channelCount_ + c]);
            }
        }
        // The length stated when the file was opened holds, even if the file changed since.
        for (auto& channel : channels)
            channel.resize(static_cast<size_t>(frameCount_), 0.0f);
    } catch (const std::bad_alloc&) {
        reportAudioFileError(error, AudioFileError::readFailed, path_, "The file is too large to be read.");
        return std::nullopt;
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
        reportAudioFileError(error, AudioFileError::readFailed, path_, sf_strerror(file.get()));
        return std::nullopt;
    }
    return channels;
}

} // namespace audio
