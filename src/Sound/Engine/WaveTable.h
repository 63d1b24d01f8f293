#pragma once

#include <cstdint>
#include <vector>

namespace tessaly {

// One cycle of a waveform, read by phase in cycles.
class WaveTable {
public:
    void resize(int32_t newSize);
    void fillSine(float amplitude);
    // Linear interpolation at a phase, brought into [0, 1) first.
    float read(double phase) const;

    std::vector<float> values;
    int32_t size = 0;
};

} // namespace tessaly
