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

// Four frames of one channel, each between its frame and the next, scaled by the frame's gain.
inline Float4 interpolateFour(const float* samples, const ReadPoints& points, const float* gains, int k) {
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
    return ((1.0f - frac) * here + frac * next) * gain;
}

inline void addFour(float* target, Float4 value) {
    Float4 sum;
    std::memcpy(&sum, target, sizeof sum);
    sum += value;
    std::memcpy(target, &sum, sizeof sum);
}

// The values of a whole chunk added into the outputs: a mono sample's (right is left) into
// both. Every frame read has a next one.
inline void interpolateAdding(const float* left, const float* right, const ReadPoints& points,
                              const float* gains, float* leftOutput, float* rightOutput) {
    for (int k = 0; k < frames; k += 4) {
        const Float4 leftValue = interpolateFour(left, points, gains, k);
        addFour(leftOutput + k, leftValue);
        addFour(rightOutput + k, right == left ? leftValue : interpolateFour(right, points, gains, k));
    }
}

// The values of a whole chunk stored frame by frame, left and right interleaved: a mono
// sample's (right is left) on both sides.
inline void interpolateInterleaved(const float* left, const float* right, const ReadPoints& points,
                                   const float* gains, float* interleaved) {
    for (int k = 0; k < frames; k += 4) {
        const Float4 leftValue = interpolateFour(left, points, gains, k);
        const Float4 rightValue = right == left ? leftValue : interpolateFour(right, points, gains, k);
        const Float4 first = __builtin_shufflevector(leftValue, rightValue, 0, 4, 1, 5);
        const Float4 second = __builtin_shufflevector(leftValue, rightValue, 2, 6, 3, 7);
        std::memcpy(interleaved + 2 * k, &first, sizeof first);
        std::memcpy(interleaved + 2 * k + 4, &second, sizeof second);
    }
}

} // namespace tessaly::wholechunk
