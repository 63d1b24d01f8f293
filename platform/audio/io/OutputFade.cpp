/*
 * Walks a precomputed raised-cosine gain table one step per frame. step_ is the output's position
 * on the table and direction_ is where it moves. Requests from other threads arrive as atomic
 * flags that beginPass() consumes before apply() and endPass() run on the audio thread.
 */
#include "audio/io/OutputFade.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace audio {

void OutputFade::prepare(double sampleRate, bool fadeIn) {
    // For example, 48000 Hz gives 192 steps and a table of 193 gains.
    full_ = std::max(1, int(fadeSeconds * sampleRate));
    gain_.resize(std::size_t(full_) + 1);
    for (int k = 0; k <= full_; ++k)
        gain_[std::size_t(k)] = float(0.5 - 0.5 * std::cos(std::numbers::pi * k / full_));
    // Pins the last entry at exactly unity, so a finished fade-in leaves samples unchanged.
    gain_[std::size_t(full_)] = 1.0f;
    step_ = fadeIn ? 0 : full_;
    direction_ = fadeIn ? 1 : 0;
    fadeOutRequested_.store(false, std::memory_order_relaxed);
    fadeInRequested_.store(false, std::memory_order_relaxed);
    silentPasses_.store(0, std::memory_order_relaxed);
}

void OutputFade::requestFadeOut() {
    silentPasses_.store(0, std::memory_order_relaxed);
    fadeOutRequested_.store(true, std::memory_order_release);
}

bool OutputFade::beginPass() {
    if (full_ == 0) return false;
    const bool fadeIn = fadeInRequested_.exchange(false, std::memory_order_acquire);
    if (fadeIn) {
        step_ = 0;
        direction_ = 1;
    }
    // A fade-out starts only if the output is not already at silence.
    if (fadeOutRequested_.exchange(false, std::memory_order_acquire) && step_ > 0) direction_ = -1;
    return fadeIn;
}

void OutputFade::apply(float* left, float* right, int frameCount) {
    if (full_ == 0) return;

    // Silent and at rest: the pass is zeroed whatever was rendered.
    if (direction_ == 0 && step_ == 0) {
        std::fill(left, left + frameCount, 0.0f);
        std::fill(right, right + frameCount, 0.0f);
        return;
    }
    soundInPass_ = true;
    // At full level and at rest, the samples pass through untouched.
    if (direction_ == 0) return;
    for (int i = 0; i < frameCount; ++i) {
        step_ = std::clamp(step_ + direction_, 0, full_);
        if (step_ == 0 || step_ == full_) direction_ = 0;
        const float gain = gain_[std::size_t(step_)];
        left[i] = step_ == 0 ? 0.0f : left[i] * gain;
        right[i] = step_ == 0 ? 0.0f : right[i] * gain;
    }
}

void OutputFade::endPass() {
    if (full_ == 0) return;
    // A pass counts only if it stayed at silence with no fade running, so callers can see that the
    // fade-out has fully ended.
    if (!soundInPass_ && step_ == 0 && direction_ == 0) silentPasses_.fetch_add(1, std::memory_order_release);
    soundInPass_ = false;
}

} // namespace audio
