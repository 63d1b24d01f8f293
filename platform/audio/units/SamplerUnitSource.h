#pragma once

namespace audio {

// What a sampler unit plays through: a sound-bank synthesiser or an exs instrument on the
// core sampler. Each source hands notes and tuning from the control thread to its render
// thread itself, without a lock on the render side.
class SamplerUnitSource {
public:
    virtual ~SamplerUnitSource() = default;

    // Control thread, while nothing renders: before the first render and whenever the
    // format changes. False when the source can no longer play.
    virtual bool prepare(double sampleRate, int maximumFramesToRender) = 0;

    // Control thread.
    virtual void startNote(int note, int velocity) = 0;
    virtual void stopNote(int note) = 0;
    virtual void setTuning(double cents) = 0;

    // Render thread: overwrites frameCount frames of left and right.
    virtual void render(float* left, float* right, int frameCount) = 0;
};

} // namespace audio
