#pragma once

#include <string>
#include <vector>

namespace audio {

// The decoded sound of one audio file, as a file player plays it: float frames, one vector
// per channel, all of the same length.
struct PlaybackClip {
    std::string path;
    double sampleRate = 44100.0;
    std::vector<std::vector<float>> channels;

    long long frameCount() const {
        return channels.empty() ? 0 : static_cast<long long>(channels.front().size());
    }
    double duration() const { return sampleRate > 0 ? static_cast<double>(frameCount()) / sampleRate : 0.0; }
};

} // namespace audio
