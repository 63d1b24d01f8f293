#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace audio {

// Reads a whole WavPack file into interleaved floats in [-1, 1].
class WavPackReader {
public:
    struct Contents {
        double sampleRate = 0.0;
        int channelCount = 0;
        int64_t frameCount = 0;
        std::vector<float> samples;
    };

    // Nothing when the file cannot be opened or decoded, or is too large.
    static std::optional<Contents> read(const std::string& path);

    // Largest file accepted, in samples over all channels.
    static constexpr int64_t maximumSamples = int64_t{1} << 28;
};

} // namespace audio
