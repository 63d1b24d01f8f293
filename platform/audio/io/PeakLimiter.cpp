#include "audio/io/PeakLimiter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace audio {

namespace {

// A reduction this small is no reduction: the gain it leaves rounds to 1 in a float.
constexpr double settled = 1e-8;

float peakOf(float left, float right) {
    return std::max(std::fabs(left), std::fabs(right));
}

// The first frame of [from, to) that is above the threshold or not finite; `to` if none.
// Looks at 16 frames at a time, which the compiler turns into vector compares.
int firstLoudFrame(const float* left, const float* right, int from, int to) {
    constexpr int run = 16;
    int i = from;
    for (; i + run <= to; i += run) {
        bool loud = false;
        for (int k = i; k < i + run; ++k)
            loud |= !(std::fabs(left[k]) <= PeakLimiter::threshold) |
                    !(std::fabs(right[k]) <= PeakLimiter::threshold);
        if (loud) break;
    }
    for (; i < to; ++i)
        if (!(peakOf(left[i], right[i]) <= PeakLimiter::threshold)) return i;
    return to;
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
    delayScratch_.resize(std::size_t(lookAhead_));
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
    zeroFramesHeld_ = lookAhead_;
}

// A -0.0 is not a zero here: it would leave the delay line as -0.0, which silence written
// in its place would not reproduce bit for bit.
void PeakLimiter::noteZeroFramesEntering(const float* left, const float* right, int frameCount) {
    int zeros = 0;
    while (zeros < frameCount && (std::bit_cast<uint32_t>(left[frameCount - 1 - zeros]) |
                                  std::bit_cast<uint32_t>(right[frameCount - 1 - zeros])) == 0)
        ++zeros;
    zeroFramesHeld_ = std::min(lookAhead_, zeros == frameCount ? zeroFramesHeld_ + zeros : zeros);
}

void PeakLimiter::passSilence(int frameCount) {
    if (lookAhead_ == 0) return;
    delayAt_ = frameCount < lookAhead_ ? (delayAt_ + frameCount) % lookAhead_ : 0;
    frame_ += frameCount;
}

void PeakLimiter::delay(float& left, float& right) {
    std::swap(left, delayLeft_[std::size_t(delayAt_)]);
    std::swap(right, delayRight_[std::size_t(delayAt_)]);
    if (++delayAt_ == lookAhead_) delayAt_ = 0;
}

void PeakLimiter::delay(float* left, float* right, int frameCount) {
    if (frameCount < lookAhead_) {
        for (int i = 0; i < frameCount; ++i)
            delay(left[i], right[i]);
        return;
    }
    delayChannel(left, delayLeft_, frameCount);
    delayChannel(right, delayRight_, frameCount);
    delayAt_ = 0;
}

// A run at least as long as the delay: the line comes out first, the run's last frames go in.
void PeakLimiter::delayChannel(float* samples, std::vector<float>& line, int frameCount) {
    const auto kept = std::size_t(lookAhead_);
    const auto at = std::size_t(delayAt_);
    std::copy_n(samples + frameCount - lookAhead_, kept, delayScratch_.begin());
    std::copy_backward(samples, samples + frameCount - lookAhead_, samples + frameCount);
    std::copy(line.begin() + std::ptrdiff_t(at), line.end(), samples);
    std::copy_n(line.begin(), at, samples + (kept - at));
    line.swap(delayScratch_);
}

void PeakLimiter::delayOnly(float* left, float* right, int frameCount) {
    if (lookAhead_ == 0) return;
    noteZeroFramesEntering(left, right, frameCount);
    if (!idle()) clearGain();
    delay(left, right, frameCount);
    frame_ += frameCount;
}

void PeakLimiter::process(float* left, float* right, int frameCount) {
    if (lookAhead_ == 0) return;
    noteZeroFramesEntering(left, right, frameCount);
    int i = 0;
    while (i < frameCount) {
        if (idle()) {
            // Nothing to limit in the window: the frames only pass the delay, until one is too loud.
            const int loud = firstLoudFrame(left, right, i, frameCount);
            delay(left + i, right + i, loud - i);
            frame_ += loud - i;
            i = loud;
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
