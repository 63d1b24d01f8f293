#pragma once

#include "foundation/Error.h"

#include <string>
#include <vector>

namespace audio {

// Writes planar float channels to a WAV file through libsndfile.
class WavWriter {
public:
    enum class SampleFormat { float32, pcm16 };

    // All channels must have the same length. Samples beyond +-1 are clipped in 16-bit
    // files. False, with *error filled when given, when the file cannot be written.
    static bool write(const std::string& path, const std::vector<std::vector<float>>& channels,
                      double sampleRate, foundation::Error* error = nullptr,
                      SampleFormat format = SampleFormat::float32);
};

} // namespace audio
