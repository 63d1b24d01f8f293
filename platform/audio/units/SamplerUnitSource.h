#pragma once

#include "audio/AudioNode.h"

namespace audio {

// What a sampler unit plays through: a sound-bank synthesiser or an exs instrument on the
// core sampler. Everything but prepare() runs on the render thread.
class SamplerUnitSource {
public:
    virtual ~SamplerUnitSource() = default;

    // Off the render thread, before the first render and whenever the format changes.
    virtual bool prepare(double sampleRate, int maximumFramesToRender) = 0;

    virtual void startNote(int note, int velocity) = 0;
    virtual void stopNote(int note) = 0;
    virtual void setTuning(double cents) = 0;
    // Overwrites the buffers' first two channels (left, right).
    virtual void render(float* left, float* right, int frameCount) = 0;
};

} // namespace audio
