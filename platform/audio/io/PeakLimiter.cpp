#include "audio/io/PeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

// A reduction this small is no reduction: the gain it leaves rounds to 1 in a float.
constexpr double settled = 1e-8;

float peakOf(float left, float right) {
    return std::max(std::fabs(left), std::fabs(right));
}

} // namespace

int PeakLimiter::lookAheadFrames(double sampleRate) {
    return std::max(1, int(lookAheadSeconds * sampleRate));
}

void PeakLimiter::prepare(double sampleRate) {
    lookAhead_ = lookAheadFrames(sampleRate);
    needWindow_ = lookAhead_ + int(holdSeconds * sampleRate) + 1;
    releaseFactor_ = std::exp(-1.0 / (releaseSeconds * sampleRate));
    delayLeft_.resize(std::size_t(lookAhead_));
    delayRight_.resize(std::size_t(lookAhead_));
    clearDelay();
    delayAt_ = 0;
    peaks_.assign(std::size_t(needWindow_), Need{0, 0.0});
    smoothed_.assign(std::size_t(lookAhead_ + 1), 0.0);
    frame_ = 0;
    clearGain();
}

void PeakLimiter::clearGain() {
    peakFirst_ = peakCount_ = 0;
    envelope_ = 0.0;
    std::fill(smoothed_.begin(), smoothed_.end(), 0.0);
    smoothedAt_ = smoothedCount_ = 0;
    smoothedSum_ = 0.0;
}

void PeakLimiter::clearDelay() {
    std::fill(delayLeft_.begin(), delayLeft_.end(), 0.0f);
    std::fill(delayRight_.begin(), delayRight_.end(), 0.0f);
}

void PeakLimiter::delay(float& left, float& right) {
    std::swap(left, delayLeft_[std::size_t(delayAt_)]);
    std::swap(right, delayRight_[std::size_t(delayAt_)]);
    if (++delayAt_ == lookAhead_) delayAt_ = 0;
}

void PeakLimiter::delayOnly(float* left, float* right, int frameCount) {
    if (lookAhead_ == 0) return;
    if (!idle()) clearGain();
    for (int i = 0; i < frameCount; ++i)
        delay(left[i], right[i]);
    frame_ += frameCount;
}

void PeakLimiter::process(float* left, float* right, int frameCount) {
    if (lookAhead_ == 0) return;
    int i = 0;
    while (i < frameCount) {
        if (idle()) {
            // Nothing to limit in the window: the frames only pass the delay, until one is too loud.
            for (; i < frameCount; ++i) {
                if (!(peakOf(left[i], right[i]) <= threshold)) break;
                delay(left[i], right[i]);
                ++frame_;
            }
            if (i == frameCount) return;
        }
        limitFrame(left[i], right[i]);
        ++i;
    }
}

void PeakLimiter::limitFrame(float& left, float& right) {
    double need = 0.0;
    const float peak = peakOf(left, right);
    if (!(peak <= threshold)) {
        if (!std::isfinite(left)) left = 0.0f;
        if (!std::isfinite(right)) right = 0.0f;
        const float finitePeak = peakOf(left, right);
        if (finitePeak > threshold) need = 1.0 - double(threshold) / double(finitePeak);
    }

    // The largest need among this frame and the needWindow_ - 1 frames before it.
    auto needAt = [this](int at) -> Need& { return peaks_[std::size_t(at % needWindow_)]; };
    while (peakCount_ > 0 && needAt(peakFirst_).frame <= frame_ - needWindow_) {
        peakFirst_ = (peakFirst_ + 1) % needWindow_;
        --peakCount_;
    }
    if (need > 0.0) {
        while (peakCount_ > 0 && needAt(peakFirst_ + peakCount_ - 1).reduction <= need)
            --peakCount_;
        needAt(peakFirst_ + peakCount_) = {frame_, need};
        ++peakCount_;
    }
    const double windowNeed = peakCount_ > 0 ? needAt(peakFirst_).reduction : 0.0;

    if (windowNeed >= envelope_) {
        envelope_ = windowNeed;
    } else {
        envelope_ *= releaseFactor_;
        if (envelope_ < settled) envelope_ = 0.0;
        envelope_ = std::max(envelope_, windowNeed);
    }

    // Every envelope value in the window is at least the need of the frame that leaves now
    // (each window of needs holds that frame), so their average is too.
    double& oldest = smoothed_[std::size_t(smoothedAt_)];
    smoothedCount_ += int(envelope_ > 0.0) - int(oldest > 0.0);
    smoothedSum_ += envelope_ - oldest;
    oldest = envelope_;
    if (++smoothedAt_ == lookAhead_ + 1) smoothedAt_ = 0;
    if (smoothedCount_ == 0) smoothedSum_ = 0.0;

    delay(left, right);
    ++frame_;
    if (smoothedCount_ == 0) return;
    const float gain = float(1.0 - smoothedSum_ / double(lookAhead_ + 1));
    left *= gain;
    right *= gain;
}

} // namespace audio
