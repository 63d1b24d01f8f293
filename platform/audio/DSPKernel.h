#pragma once

#include <atomic>
#include <cstdint>

namespace audio {

// The render-side object of an audio unit. The unit's base sets it up for a
// sample rate and channel count when render resources are allocated, hands it
// the output buffers and the current sample time, and asks it to process.
class DSPKernel {
public:
    virtual ~DSPKernel() = default;

    // Renders frameCount frames into the output buffers, from bufferOffset on.
    virtual void process(uint32_t frameCount, int32_t bufferOffset) = 0;
    // In place of process() for the frameCount frames from sampleTime on, when the kernel
    // can tell cheaply that those frames would leave the unit's outputs all zeros: moves on
    // what that process() would, renders nothing and returns true. False, changing nothing,
    // otherwise; the unit then processes.
    virtual bool skipSilence(int64_t sampleTime, uint32_t frameCount) { return false; }
    virtual void setParameter(uint64_t address, float value, bool immediate) {}
    virtual float getParameter(uint64_t address) { return 0.0f; }

    // Runs off the render thread, while the unit is not rendering.
    virtual void init(int32_t channelCount, double sampleRate);
    virtual void deinit();

    // The render call of the unit's base: buffers and time, then process().
    void setBuffers(float* const* outputs, int channelCount);
    void processWithSampleTime(int64_t sampleTime, uint32_t frameCount);

    int32_t channelCount() const { return channelCount_; }
    double sampleRate() const { return sampleRate_; }
    bool isInitialized() const { return initialized_.load(std::memory_order_acquire); }

protected:
    float* const* outputBuffers_ = nullptr;
    int outputBufferCount_ = 0;
    // Sample time of the first frame of the current render call.
    int64_t now_ = 0;

private:
    int32_t channelCount_ = 2;
    double sampleRate_ = 44100.0;
    std::atomic<bool> initialized_{false};
};

} // namespace audio
