#pragma once

#include <atomic>
#include <vector>

namespace audio {

// Fades the engine's output to silence before its device closes, and in from silence when
// a device opens again in the middle of the sound, so that closing or reopening the output
// never jumps between full level and zero in one sample. Each fade is a raised cosine of
// fadeSeconds.
//
// prepare() runs while nothing renders. The requests come from any thread; apply() runs on
// the audio thread, allocates nothing and takes no lock.
class OutputFade {
public:
    static constexpr double fadeSeconds = 0.004;

    // fadeIn: the first frames rendered after this rise from silence.
    void prepare(double sampleRate, bool fadeIn);

    // The next render pass fades out; the passes after the fade stay silent.
    void requestFadeOut();
    // Render passes that were silent throughout since the requested fade-out ended.
    int silentPassesAfterFadeOut() const { return silentPasses_.load(std::memory_order_acquire); }
    // The next render pass fades in from silence.
    void requestFadeIn() { fadeInRequested_.store(true, std::memory_order_release); }

    // A render pass: beginPass() takes up the requests (true when a fade-in starts now), then
    // apply() fades its parts, both channels in place, and endPass() closes it.
    bool beginPass();
    void apply(float* left, float* right, int frameCount);
    void endPass();
    // After beginPass(): no fade runs, so apply() would leave silence as it is and change
    // nothing; a pass of silence may leave it out.
    bool isSteady() const { return direction_ == 0; }

private:
    // gain_[k] for k = 0 ... frames of a fade: 0 rising to 1.
    std::vector<float> gain_;
    int full_ = 0; // the last step: full level
    // Where the output stands on the fade and where it goes (-1 out, +1 in, 0 stays).
    int step_ = 0;
    int direction_ = 0;
    bool soundInPass_ = false;

    std::atomic<bool> fadeOutRequested_{false};
    std::atomic<bool> fadeInRequested_{false};
    std::atomic<int> silentPasses_{0};
};

} // namespace audio
