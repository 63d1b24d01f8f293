#pragma once

#include <cstdint>
#include <cstring>

namespace tessaly::wholechunk {

// The stages that read a whole chunk which neither ends nor wraps, several
// frames at a time: where each frame reads, then each channel's values.
constexpr int frames = 16;

using Pair = double __attribute__((vector_size(16)));
using FloatPair = float __attribute__((vector_size(8)));
using Float4 = float __attribute__((vector_size(16)));
using IntPair = int32_t __attribute__((vector_size(8)));

// Where each frame reads: the frame before its position and how far past it.
struct ReadPoints {
    alignas(16) int32_t frame[frames];
    alignas(16) float frac[frames];
};

// The positions are counted from the chunk's start rather than summed frame
// by frame: the two differ by double rounding only.
inline void findReadPoints(double position, double increment, ReadPoints& points) {
    const Pair start = Pair{position, position};
    const Pair step = Pair{increment, increment};
    Pair offset = Pair{0.0, 1.0};
    for (int k = 0; k < frames; k += 2) {
        const Pair at = start + offset * step;
        const IntPair frame = __builtin_convertvector(at, IntPair);
        const FloatPair frac = __builtin_convertvector(at - __builtin_convertvector(frame, Pair), FloatPair);
        std::memcpy(points.frame + k, &frame, sizeof frame);
        std::memcpy(points.frac + k, &frac, sizeof frac);
        offset += 2.0;
    }
}

// One channel's values between each frame and the next, scaled by the
// frame's gain. Every frame read has a next one.
inline void interpolate(const float* samples, const ReadPoints& points, const float* gains, float* values) {
    for (int k = 0; k < frames; k += 4) {
        // Each frame with its next one, then the four frames and the four next ones.
        FloatPair pairs[4];
        for (int j = 0; j < 4; ++j)
            std::memcpy(&pairs[j], samples + points.frame[k + j], sizeof pairs[j]);
        const Float4 low = __builtin_shufflevector(pairs[0], pairs[1], 0, 2, 1, 3);
        const Float4 high = __builtin_shufflevector(pairs[2], pairs[3], 0, 2, 1, 3);
        const Float4 here = __builtin_shufflevector(low, high, 0, 1, 4, 5);
        const Float4 next = __builtin_shufflevector(low, high, 2, 3, 6, 7);
        Float4 frac, gain;
        std::memcpy(&frac, points.frac + k, sizeof frac);
        std::memcpy(&gain, gains + k, sizeof gain);
        const Float4 value = ((1.0f - frac) * here + frac * next) * gain;
        std::memcpy(values + k, &value, sizeof value);
    }
}

} // namespace tessaly::wholechunk
