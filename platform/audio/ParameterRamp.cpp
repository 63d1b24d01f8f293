/*
 * A linear ramp stepped by sample time. Targets wait until advanceTo() rebases the ramp at its
 * current value and time, and each advance then interpolates from that point.
 */
#include "audio/ParameterRamp.h"

#include <algorithm>

namespace audio {

ParameterRamp::ParameterRamp(float initialValue)
    : reportedTarget_(initialValue), target_(initialValue), value_(initialValue), startValue_(initialValue) {}

void ParameterRamp::setTarget(float value, bool immediate) {
    atTarget_ = false;
    if (immediate) {
        hasPendingTarget_ = false;
        target_ = value;
        reportedTarget_.store(value, std::memory_order_relaxed);
        value_ = value;
        startValue_ = value;
        return;
    }
    // Replaces any target still waiting, so only the last one set before an advance is used.
    pendingTarget_ = value;
    hasPendingTarget_ = true;
}

void ParameterRamp::setDurationInSamples(int64_t samples) {
    duration_ = std::max<int64_t>(samples, 0);
    atTarget_ = false;
}

void ParameterRamp::advanceTo(int64_t sampleTime) {
    if (hasPendingTarget_) {
        hasPendingTarget_ = false;
        // The glide starts from wherever the ramp stands now, so a target set mid-ramp continues
        // from the current value without a jump.
        startValue_ = value_;
        startTime_ = sampleTime;
        target_ = pendingTarget_;
        reportedTarget_.store(target_, std::memory_order_relaxed);
    }
    const int64_t elapsed = sampleTime - startTime_;
    atTarget_ = duration_ <= 0 || elapsed >= duration_;
    if (atTarget_) {
        value_ = target_;
        return;
    }
    // With a duration of 100, a start of 0 and a target of 1, an advance 25 samples after the
    // start gives 0.25. A time before the start counts as no progress.
    const double progress =
        static_cast<double>(std::max<int64_t>(elapsed, 0)) / static_cast<double>(duration_);
    value_ = static_cast<float>(startValue_ + (target_ - startValue_) * progress);
}

} // namespace audio
