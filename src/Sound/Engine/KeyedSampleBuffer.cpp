#include "Sound/Engine/KeyedSampleBuffer.h"

#include <new>

namespace tessaly {

bool KeyedSampleBuffer::init(float rate, int32_t channels, int32_t frames) {
    samples.reset();
    storedValues_ = 0;
    sampleRate = rate;
    channelCount = channels;
    sampleCount = frames;
    startPoint = 0.0f;
    loopStartPoint = 0.0f;
    endPoint = static_cast<float>(static_cast<int64_t>(frames) - 1);
    loopEndPoint = endPoint;
    const int64_t total = static_cast<int64_t>(channels) * static_cast<int64_t>(frames);
    if (channels <= 0 || frames <= 0 || total > maximumStoredValues) return false;
    try {
        samples = std::make_unique<float[]>(static_cast<size_t>(total));
    } catch (const std::bad_alloc&) {
        return false;
    }
    storedValues_ = total;
    return true;
}

} // namespace tessaly
