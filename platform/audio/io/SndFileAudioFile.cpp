/*
 * Opens audio files through libsndfile in two stages. open reads only the header and checks that
 * the major format is one of the containers allowed for the extension, which containerFor
 * supplies. It also rejects impossible headers and, for MPEG and Ogg, replaces the estimated
 * length with a decoded count. The resulting object keeps only the path, rate, length and channel
 * count. readChannels opens the file again, decodes it in chunks of chunkFrames into one vector
 * per channel, and forces the result to the length found at opening. Both stages check
 * withinSampleFileLimits.
 */
#include "audio/io/SndFileAudioFile.h"

#include "audio/io/AudioFileError.h"
#include "audio/io/AudioFileLimits.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <new>

namespace audio {

namespace {

// Lets unique_ptr close the SNDFILE with sf_close on every return path, so the early error returns
// in open and readChannels leave no file open.
struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndFileHandle = std::unique_ptr<SNDFILE, SndFileCloser>;

// Frames read per call while de-interleaving.
constexpr sf_count_t chunkFrames = 4096;

// MPEG and Ogg streams without a length in their headers only have an estimate.
bool lengthIsEstimated(int format) {
    // SF_FORMAT_TYPEMASK keeps only the container bits and drops the sample encoding bits.
    int major = format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_MPEG || major == SF_FORMAT_OGG;
}

// Counts the frames by decoding them, stopping as soon as there are more than a sample may hold
// (then *frames is past the limit).
bool countFrames(SNDFILE* file, const SF_INFO& info, sf_count_t* frames) {
    // One chunk of interleaved frames: chunkFrames times the channel count floats, e.g. 4096 × 2 =
    // 8192 for stereo.
    std::vector<float> scratch(static_cast<size_t>(chunkFrames) * info.channels);
    sf_count_t total = 0;
    for (sf_count_t read; (read = sf_readf_float(file, scratch.data(), chunkFrames)) > 0;) {
        total += read;
        // Breaking here bounds the work on a huge stream; the total is then already past the
        // limit, so the limit check in open rejects it.
        if (!withinSampleFileLimits(total, info.samplerate, info.channels)) break;
    }
    // A decode error ends the loop just as end of file does, so sf_error is what tells the two
    // apart.
    if (sf_error(file) != SF_ERR_NO_ERROR) return false;
    *frames = total;
    return true;
}

} // namespace

SndFileAudioFile::SndFileAudioFile(std::string path, double sampleRate, int64_t frameCount, int channelCount)
    : path_(std::move(path)), sampleRate_(sampleRate), frameCount_(frameCount), channelCount_(channelCount) {}

std::optional<std::vector<int>> SndFileAudioFile::containerFor(const std::string& extension) {
    if (extension == "wav") return std::vector<int>{SF_FORMAT_WAV, SF_FORMAT_WAVEX, SF_FORMAT_RF64};
    if (extension == "aif" || extension == "aiff" || extension == "aifc")
        return std::vector<int>{SF_FORMAT_AIFF};
    if (extension == "caf") return std::vector<int>{SF_FORMAT_CAF};
    if (extension == "au" || extension == "snd") return std::vector<int>{SF_FORMAT_AU};
    if (extension == "sd2") return std::vector<int>{SF_FORMAT_SD2};
    if (extension == "mp3") return std::vector<int>{SF_FORMAT_MPEG};
    return std::nullopt;
}

std::shared_ptr<SndFileAudioFile>
SndFileAudioFile::open(const std::string& path, const std::vector<int>& containers, std::string* reason) {
    SF_INFO info{};
    // sf_open fills info from the header; the handle closes the file when open returns, so the
    // returned object keeps no file open.
    SndFileHandle file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        // There is no handle after a failed open, so the null form of sf_strerror is used to
        // report the open error.
        if (reason) *reason = sf_strerror(nullptr);
        return nullptr;
    }
    const int container = info.format & SF_FORMAT_TYPEMASK;
    if (std::find(containers.begin(), containers.end(), container) == containers.end()) {
        if (reason) *reason = "The file holds another kind of audio than its extension names.";
        return nullptr;
    }
    // Checked before countFrames, which sizes its scratch buffer by the channel count; a zero rate
    // or channel count would also make later limits and buffers meaningless.
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        if (reason) *reason = "The file declares no channels, no sample rate or a negative length.";
        return nullptr;
    }
    sf_count_t frames = info.frames;
    // For every other format the header's frame count is used as it stands.
    if (lengthIsEstimated(info.format) && !countFrames(file.get(), info, &frames)) {
        if (reason) *reason = sf_strerror(file.get());
        return nullptr;
    }
    // This check covers both the header length and a counted length; a count that stopped early is
    // already past the limit and fails here.
    if (!withinSampleFileLimits(frames, info.samplerate, info.channels)) {
        if (reason) *reason = sampleFileTooLongReason();
        return nullptr;
    }
    // make_shared cannot reach the private constructor, so the object is built with new.
    return std::shared_ptr<SndFileAudioFile>(
        new SndFileAudioFile(path, info.samplerate, frames, info.channels));
}

std::optional<std::vector<std::vector<float>>> SndFileAudioFile::readChannels(foundation::Error* error) {
    SF_INFO info{};
    // The file is reopened by path because open kept no handle, and it may have changed in
    // between.
    SndFileHandle file(sf_open(path_.c_str(), SFM_READ, &info));
    if (!file) {
        reportAudioFileError(error, AudioFileError::readFailed, path_, sf_strerror(nullptr));
        return std::nullopt;
    }
    // Only the channel count is compared; a different rate or length is not detected here.
    if (info.channels != channelCount_) {
        reportAudioFileError(error, AudioFileError::readFailed, path_,
                             "The file changed since it was opened.");
        return std::nullopt;
    }

    std::vector<std::vector<float>> channels(channelCount_);
    try {
        // A header may claim more frames than the file can hold: no more is reserved than the
        // file has bytes (and the claim itself was checked against the limits at opening).
        std::error_code ec;
        // The error_code form throws nothing; if the size is unknown nothing is reserved and the
        // vectors simply grow as they fill.
        const auto bytes = std::filesystem::file_size(path_, ec);
        // Example: a header claiming 10 million frames in a 1 MB file reserves at most about 1
        // million floats per channel instead of 10 million.
        const auto reserved = std::min<std::uintmax_t>(std::uintmax_t(frameCount_), ec ? 0 : bytes);
        for (auto& channel : channels)
            channel.reserve(static_cast<size_t>(reserved));
        std::vector<float> interleaved(static_cast<size_t>(chunkFrames) * channelCount_);
        for (;;) {
            sf_count_t frames = sf_readf_float(file.get(), interleaved.data(), chunkFrames);
            if (frames <= 0) break;
            // Guards against a file that grew since opening: reading stops before the vectors pass
            // the limits.
            if (!withinSampleFileLimits(sf_count_t(channels[0].size()) + frames, sampleRate_,
                                        channelCount_)) {
                reportAudioFileError(error, AudioFileError::readFailed, path_, sampleFileTooLongReason());
                return std::nullopt;
            }
            // De-interleaves: frame i of channel c sits at i * channelCount_ + c, so the right
            // sample of stereo frame 3 is at index 7.
            for (int c = 0; c < channelCount_; ++c) {
                auto& channel = channels[c];
                for (sf_count_t i = 0; i < frames; ++i)
                    channel.push_back(interleaved[i * channelCount_ + c]);
            }
        }
        // The length stated when the file was opened holds, even if the file changed since.
        for (auto& channel : channels)
            channel.resize(static_cast<size_t>(frameCount_), 0.0f);
        silenceNonFiniteSamples(channels);
    } catch (const std::bad_alloc&) {
        reportAudioFileError(error, AudioFileError::readFailed, path_, "The file is too large to be read.");
        return std::nullopt;
    }
    // Checked after the loop because a read error ends it just as end of file does; the padded
    // channels are then discarded.
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
        reportAudioFileError(error, AudioFileError::readFailed, path_, sf_strerror(file.get()));
        return std::nullopt;
    }
    return channels;
}

} // namespace audio
