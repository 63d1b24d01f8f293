/*
 * Writes planar channels as a WAV file through libsndfile. The channels are interleaved chunk by
 * chunk into one reused buffer, so memory stays at chunkFrames frames whatever the file's length.
 * The input is checked before the file is created. Every failure, including one at close, is
 * reported through reportAudioFileError.
 */
#include "audio/io/WavWriter.h"

#include "audio/io/AudioFileError.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

constexpr sf_count_t chunkFrames = 4096;

} // namespace

bool WavWriter::write(const std::string& path, const std::vector<std::vector<float>>& channels,
                      double sampleRate, foundation::Error* error, SampleFormat format) {
    // The negated range test also rejects a NaN rate, because every comparison with NaN is false.
    if (channels.empty() || !(sampleRate >= 1.0 && sampleRate <= 1.0e6) ||
        std::any_of(channels.begin(), channels.end(),
                    [&](const auto& channel) { return channel.size() != channels.front().size(); })) {
        reportAudioFileError(error, AudioFileError::writeFailed, path,
                             "The channels are missing, of different lengths or at an invalid sample rate.");
        return false;
    }
    SF_INFO info{};
    // libsndfile takes an integer rate, so 44100.4 is written as 44100.
    info.samplerate = static_cast<int>(std::lround(sampleRate));
    info.channels = static_cast<int>(channels.size());
    info.format = SF_FORMAT_WAV | (format == SampleFormat::pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        reportAudioFileError(error, AudioFileError::writeFailed, path, sf_strerror(nullptr));
        return false;
    }
    // Float input is scaled to full 16-bit range and clipped, not wrapped.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    const auto frameCount = static_cast<sf_count_t>(channels.front().size());
    std::vector<float> interleaved(static_cast<size_t>(chunkFrames) * channels.size());
    bool written = true;
    for (sf_count_t start = 0; start < frameCount && written; start += chunkFrames) {
        // The last chunk is shorter: 10000 frames give chunks of 4096, 4096 and 1808.
        sf_count_t frames = std::min(chunkFrames, frameCount - start);
        for (sf_count_t i = 0; i < frames; ++i)
            for (size_t c = 0; c < channels.size(); ++c)
                interleaved[i * channels.size() + c] = channels[c][start + i];
        // A short write ends the loop at its next test.
        written = sf_writef_float(file, interleaved.data(), frames) == frames;
    }
    // The error text is taken before sf_close, because the handle is no longer valid after it.
    std::string reason = written ? "" : sf_strerror(file);
    // Closing finishes the file, so a close failure is reported only when all writes succeeded;
    // otherwise the first write error's reason is kept.
    if (sf_close(file) != 0 && written) {
        written = false;
        reason = "The file could not be completed.";
    }
    if (!written) reportAudioFileError(error, AudioFileError::writeFailed, path, reason);
    return written;
}

} // namespace audio
