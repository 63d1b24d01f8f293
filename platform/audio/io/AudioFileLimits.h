#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audio {

// A sample file decodes to at most 10 minutes, and to at most as many samples (frames times
// channels) as 10 minutes of 48 kHz stereo: 57.6 million, 230 MB as float. A file that claims
// or turns out to hold more is refused, so a small hostile file cannot fill the memory.
inline constexpr double maximumSampleFileSeconds = 600;
inline constexpr int64_t maximumSampleFileSamples = int64_t(600) * 48000 * 2;

// Whether frames of this rate and channel count stay within the limits.
inline bool withinSampleFileLimits(int64_t frames, double sampleRate, int channelCount) {
    return frames >= 0 && sampleRate > 0 && channelCount > 0 &&
           double(frames) <= maximumSampleFileSeconds * sampleRate &&
           frames <= maximumSampleFileSamples / channelCount;
}

inline std::string sampleFileTooLongReason() {
    return "The file holds more than 10 minutes of audio (or more than 10 minutes of 48 kHz stereo "
           "in samples), the longest a sample may be.";
}

// Silence in place of every NaN and infinity, which would otherwise poison everything mixed with them.
void silenceNonFiniteSamples(std::vector<std::vector<float>>& channels);

} // namespace audio
