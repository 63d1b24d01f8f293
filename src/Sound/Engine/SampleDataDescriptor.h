#pragma once

#include "Sound/Engine/TSSampleDescriptor.h"

#include <cstdint>

namespace tessaly {

// A sample's description with its float data. The caller owns the data; the
// engine copies it.
struct SampleDataDescriptor {
    TSSampleDescriptor sampleDescriptor;
    float sampleRate = 0.0f;
    bool isInterleaved = false;
    int32_t channelCount = 0;
    int32_t sampleCount = 0;
    const float* data = nullptr;
};

} // namespace tessaly
