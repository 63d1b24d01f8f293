#pragma once

#include <atomic>
#include <cstdint>

namespace audio {

// The ramp duration a newly made node records for its parameters, in seconds.
inline constexpr double defaultRampDuration = 0.02;

// A parameter that glides linearly to a new target. A new target is seen at the
// next advanceTo() and reached durationInSamples() samples later; with a
// duration of 0 it applies at once. Set and advanced by one thread (the render
// thread); target() and reportTarget() may be used from any thread.
class ParameterRamp {
public:
    explicit ParameterRamp(float initialValue = 0.0f);

    // A non-immediate target waits for the next advanceTo(); an immediate one
    // becomes the current value and the target at once.
    void setTarget(float value, bool immediate);
    // The target as readers see it: the one the ramp moves to, or a reported one.
    float target() const { return reportedTarget_.load(std::memory_order_relaxed); }
    // Lets target() give a value at once that an immediate setTarget() on the
    // owning thread is about to apply; the ramp itself does not change.
    void reportTarget(float value) { reportedTarget_.store(value, std::memory_order_relaxed); }

    void setDurationInSamples(int64_t samples);
    int64_t durationInSamples() const { return duration_; }

    // Moves the ramp to the given sample time.
    void advanceTo(int64_t sampleTime);
    float value() const { return value_; }
    // Whether the last advanceTo() found the ramp at its target: at any later time it
    // gives the same value, until a new target or duration is set.
    bool isAtTarget() const { return atTarget_; }

private:
    std::atomic<float> reportedTarget_;
    float target_;
    float value_;
    float startValue_;
    float pendingTarget_ = 0.0f;
    bool hasPendingTarget_ = false;
    bool atTarget_ = false;
    int64_t startTime_ = 0;
    int64_t duration_ = 0;
};

} // namespace audio
