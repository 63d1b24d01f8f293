/*
 * The kernel's base behaviour: init() and deinit() record the format and whether the kernel is
 * ready, and the render call stores buffers and start time before handing off to the subclass's
 * process().
 */
#include "audio/DSPKernel.h"

namespace audio {

void DSPKernel::init(int32_t channelCount, double sampleRate) {
    channelCount_ = channelCount;
    sampleRate_ = sampleRate;
    // The format is stored before this release store, so a thread whose acquire read of
    // isInitialized() returns true also sees the new channel count and sample rate.
    initialized_.store(true, std::memory_order_release);
}

void DSPKernel::deinit() {
    initialized_.store(false, std::memory_order_release);
}

void DSPKernel::setBuffers(float* const* outputs, int channelCount) {
    outputBuffers_ = outputs;
    outputBufferCount_ = channelCount;
}

void DSPKernel::processWithSampleTime(int64_t sampleTime, uint32_t frameCount) {
    now_ = sampleTime;
    process(frameCount, 0);
}

} // namespace audio
