#pragma once

#include <cstdint>
#include <memory>

namespace tessaly {

// One loaded sample: planar float frames (all of channel 0, then channel 1)
// with its rate, root, ranges and playback points in frames.
class KeyedSampleBuffer {
public:
    // Allocates storage for channelCount x sampleCount floats and resets the
    // points to the whole sample. Returns false (storage left empty) when the
    // size is not positive, above the cap, or cannot be allocated.
    bool init(float rate, int32_t channels, int32_t frames);
    // Plays the frames of another buffer without a copy: the points are reset as init does.
    void shareFrames(const KeyedSampleBuffer& other);
    void setData(int64_t index, float value) {
        if (index >= 0 && index < storedValues_) samples[index] = value;
    }
    int64_t storedValueCount() const { return storedValues_; }

    // Shared by the buffers that play the same frames under other roots or ranges.
    std::shared_ptr<float[]> samples;
    float sampleRate = 0.0f;
    int32_t channelCount = 0;
    int32_t sampleCount = 0;
    float startPoint = 0.0f;
    float endPoint = 0.0f;
    bool isLooping = false;
    float loopStartPoint = 0.0f;
    float loopEndPoint = 0.0f;
    float noteFrequency = 0.0f;
    int32_t noteNumber = 0;
    int32_t minimumNoteNumber = 0;
    int32_t maximumNoteNumber = 0;
    int32_t minimumVelocity = 0;
    int32_t maximumVelocity = 0;

    // Largest sample accepted, in floats over all channels (1 GiB).
    static constexpr int64_t maximumStoredValues = int64_t{1} << 28;

private:
    int64_t storedValues_ = 0;
};

} // namespace tessaly
