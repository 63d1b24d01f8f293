#pragma once

namespace audio {

// The output format the engine renders at: the device's sample rate and the frames
// of one device buffer (a multiple of 16; the engine never asks its node for more).
struct AudioFormat {
    double sampleRate = 44100.0;
    int bufferFrames = 1024;

    bool operator==(const AudioFormat&) const = default;
};

} // namespace audio
