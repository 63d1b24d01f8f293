/*
 * Sizes a sample's planar float storage, or shares another buffer's storage, and resets its
 * playback points to cover every frame.
 */
#include "Sound/Engine/KeyedSampleBuffer.h"

#include <new>

namespace tessaly {

namespace {
void resetPoints(KeyedSampleBuffer& buffer) {
    buffer.startPoint = 0.0f;
    buffer.loopStartPoint = 0.0f;
    // The last frame's index, so a sample of 1000 frames ends at 999.
    buffer.endPoint = static_cast<float>(static_cast<int64_t>(buffer.sampleCount) - 1);
    buffer.loopEndPoint = buffer.endPoint;
}
} // namespace

void KeyedSampleBuffer::shareFrames(const KeyedSampleBuffer& other) {
    samples = other.samples;
    storedValues_ = other.storedValues_;
    sampleRate = other.sampleRate;
    channelCount = other.channelCount;
    sampleCount = other.sampleCount;
    resetPoints(*this);
}

bool KeyedSampleBuffer::init(float rate, int32_t channels, int32_t frames) {
    // The fields are reset before the checks, so a rejected init leaves empty storage and
    // storedValues_ at 0, and setData then writes nothing.
    samples.reset();
    storedValues_ = 0;
    sampleRate = rate;
    channelCount = channels;
    sampleCount = frames;
    resetPoints(*this);
    const int64_t total = static_cast<int64_t>(channels) * static_cast<int64_t>(frames);
    if (channels <= 0 || frames <= 0 || total > maximumStoredValues) return false;
    try {
        // The values start uninitialized; the loader fills every one of them.
        samples = std::make_shared_for_overwrite<float[]>(static_cast<size_t>(total));
    } catch (const std::bad_alloc&) {
        return false;
    }
    storedValues_ = total;
    return true;
}

} // namespace tessaly
