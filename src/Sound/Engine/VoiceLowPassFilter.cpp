#include "Sound/Engine/VoiceLowPassFilter.h"

#include "Sound/Engine/WaveTable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tessaly {

namespace {
constexpr int sineTableSize = 2048;

const WaveTable& sineTable() {
    static const WaveTable table = [] {
        WaveTable sine;
        sine.resize(sineTableSize);
        sine.fillSine(1.0f);
        return sine;
    }();
    return table;
}

using Pair = double __attribute__((vector_size(16)));
using FloatPair = float __attribute__((vector_size(8)));
using IntPair = int32_t __attribute__((vector_size(8)));

// The table read at two phases in [0, 1) that need no wrapping, each as
// WaveTable::read gives it, without its general bookkeeping.
inline Pair readSine(const float* values, Pair phase) {
    // The phases are taken in single precision.
    const Pair position =
        __builtin_convertvector(__builtin_convertvector(phase, FloatPair), Pair) * sineTableSize;
    const IntPair i = __builtin_convertvector(position, IntPair);
    const Pair frac = position - __builtin_convertvector(i, Pair);
    const Pair here = Pair{values[i[0]], values[i[1]]};
    const Pair next = Pair{values[i[0] + 1], values[i[1] + 1]};
    return __builtin_convertvector(__builtin_convertvector((1.0 - frac) * here + frac * next, FloatPair),
                                   Pair);
}

// Computes the coefficients of two filters side by side from the settings
// they took (a filter may be given twice). Each is exactly what the same
// steps give one filter at a time.
void computeCoefficients(VoiceLowPassFilter& first, VoiceLowPassFilter& second) {
    const Pair cutoff = Pair{first.lastCutoff, second.lastCutoff};
    const Pair resonance = Pair{first.lastResonance, second.lastResonance};
    const Pair twoOverSampleRate = Pair{first.twoOverSampleRate, second.twoOverSampleRate};
    const Pair product = cutoff * twoOverSampleRate;
    const Pair theta = 0.99 < product ? 0.99 : product;
    // theta / 2 lies in [0, 0.495]: neither phase needs wrapping.
    const float* values = sineTable().values.data();
    const Pair s = readSine(values, theta * 0.5);
    const Pair c = readSine(values, theta * 0.5 + 0.25);
    const Pair d = resonance * 0.5 * s;
    const Pair beta = 0.5 * (1.0 - d) / (1.0 + d);
    const Pair gamma = (0.5 + beta) * c;
    const Pair alpha = (0.5 + beta - gamma) * 0.25;
    const Pair a0 = 2.0 * alpha, a1 = 4.0 * alpha, a2 = 2.0 * alpha, b1 = -2.0 * gamma, b2 = 2.0 * beta;
    // A run's look-ahead form: the recursion times its mirror in z (see processRun).
    const Pair tap1 = a1 - b1 * a0;
    const Pair tap2 = a2 - b1 * a1 + b2 * a0;
    const Pair tap3 = b2 * a1 - b1 * a2;
    const Pair tap4 = b2 * a2;
    const Pair twoBack = 2.0 * b2 - b1 * b1;
    const Pair fourBack = b2 * b2;
    VoiceLowPassFilter* filters[2] = {&first, &second};
    for (int side = 0; side < 2; ++side) {
        VoiceLowPassFilter& filter = *filters[side];
        filter.a0 = a0[side];
        filter.a1 = a1[side];
        filter.a2 = a2[side];
        filter.b1 = b1[side];
        filter.b2 = b2[side];
        filter.tap1 = tap1[side];
        filter.tap2 = tap2[side];
        filter.tap3 = tap3[side];
        filter.tap4 = tap4[side];
        filter.twoBack = twoBack[side];
        filter.fourBack = fourBack[side];
    }
}
} // namespace

VoiceLowPassFilter::VoiceLowPassFilter() {
    sineTable();
}

void VoiceLowPassFilter::init(double rate) {
    setSampleRate(rate);
    x1 = x2 = y1 = y2 = 0.0;
    lastCutoff = -1.0;
    lastResonance = -1.0;
}

bool VoiceLowPassFilter::setParameters(double cutoff, double resonance) {
    if (!takeSettings(cutoff, resonance)) return false;
    computeCoefficients(*this, *this);
    return true;
}

void setParametersSideBySide(FilterSettings* settings, int count) {
    // The filters whose settings changed, computed two by two.
    VoiceLowPassFilter* waiting = nullptr;
    for (int k = 0; k < count; ++k) {
        FilterSettings& setting = settings[k];
        setting.computed = setting.filter->takeSettings(setting.cutoff, setting.resonance);
        if (!setting.computed) continue;
        if (!waiting) {
            waiting = setting.filter;
            continue;
        }
        computeCoefficients(*waiting, *setting.filter);
        waiting = nullptr;
    }
    if (waiting) computeCoefficients(*waiting, *waiting);
}

namespace {
// Four pairs of lanes fill the wait of each lane's recursion with the others' work.
constexpr int pairsPerGroup = 4;
constexpr int groupSize = 2 * pairsPerGroup;
constexpr int maxRun = VoiceLowPassFilter::maxRun;

// The part of each output that waits on no earlier output, (a0 u + a1 x1) +
// a2 x2 as process forms it, two samples at a time; the input history moves on.
void feedForward(VoiceLowPassFilter& filter, const float* input, double* drive, int count) {
    if (count != maxRun) {
        for (int n = 0; n < count; ++n) {
            drive[n] = filter.a0 * input[n] + filter.a1 * filter.x1 + filter.a2 * filter.x2;
            filter.x2 = filter.x1;
            filter.x1 = input[n];
        }
        return;
    }
    const Pair a0 = Pair{filter.a0, filter.a0}, a1 = Pair{filter.a1, filter.a1},
               a2 = Pair{filter.a2, filter.a2};
    // Samples n - 2 and n - 1, then n and n + 1.
    Pair before = Pair{filter.x2, filter.x1};
    for (int n = 0; n < maxRun; n += 2) {
        FloatPair given;
        std::memcpy(&given, input + n, sizeof given);
        const Pair now = __builtin_convertvector(given, Pair);
        const Pair previous = __builtin_shufflevector(before, now, 1, 2);
        const Pair sum = a0 * now + a1 * previous + a2 * before;
        std::memcpy(drive + n, &sum, sizeof sum);
        before = now;
    }
    filter.x2 = before[0];
    filter.x1 = before[1];
}

// A group's lanes: their filters, the feed-forward part of their outputs, and
// their outputs. Kept side by side in one block, every lane is found from one
// address: the recursion's loop then keeps its registers for the arithmetic.
struct Group {
    VoiceLowPassFilter* filters[groupSize];
    alignas(16) double drives[groupSize][maxRun];
    // Each pair of lanes' outputs as they come, sample by sample.
    alignas(16) float outputs[pairsPerGroup][maxRun][2];
};

// The recursion, (drive - b2 y2) - b1 y1 as process forms it, for the lanes
// of a group side by side.
void feedBack(Group& group, int count) {
    Pair b1[pairsPerGroup], b2[pairsPerGroup], y1[pairsPerGroup], y2[pairsPerGroup];
    for (int p = 0; p < pairsPerGroup; ++p) {
        const VoiceLowPassFilter& even = *group.filters[2 * p];
        const VoiceLowPassFilter& odd = *group.filters[2 * p + 1];
        b1[p] = Pair{even.b1, odd.b1};
        b2[p] = Pair{even.b2, odd.b2};
        y1[p] = Pair{even.y1, odd.y1};
        y2[p] = Pair{even.y2, odd.y2};
    }
    for (int n = 0; n < count; ++n) {
        for (int p = 0; p < pairsPerGroup; ++p) {
            const Pair drive = Pair{group.drives[2 * p][n], group.drives[2 * p + 1][n]};
            const Pair y = (drive - b2[p] * y2[p]) - b1[p] * y1[p];
            y2[p] = y1[p];
            y1[p] = y;
            const FloatPair rounded = __builtin_convertvector(y, FloatPair);
            std::memcpy(group.outputs[p][n], &rounded, sizeof rounded);
        }
    }
    for (int p = 0; p < pairsPerGroup; ++p) {
        for (int side = 0; side < 2; ++side) {
            VoiceLowPassFilter& filter = *group.filters[2 * p + side];
            filter.y1 = y1[p][side];
            filter.y2 = y2[p][side];
        }
    }
}

// Hands a pair of lanes their outputs, each lane's samples one after another.
void spreadOutputs(const float (&outputs)[maxRun][2], float* even, float* odd, int count) {
    if (count != maxRun) {
        for (int n = 0; n < count; ++n) {
            even[n] = outputs[n][0];
            odd[n] = outputs[n][1];
        }
        return;
    }
    using Float4 = float __attribute__((vector_size(16)));
    for (int n = 0; n < maxRun; n += 4) {
        Float4 first, second;
        std::memcpy(&first, outputs[n], sizeof first);
        std::memcpy(&second, outputs[n + 2], sizeof second);
        const Float4 evenLane = __builtin_shufflevector(first, second, 0, 2, 4, 6);
        const Float4 oddLane = __builtin_shufflevector(first, second, 1, 3, 5, 7);
        std::memcpy(even + n, &evenLane, sizeof evenLane);
        std::memcpy(odd + n, &oddLane, sizeof oddLane);
    }
}

constexpr auto outputLimit = static_cast<float>(VoiceLowPassFilter::historyLimit);

// Whether a whole run's outputs passed historyLimit, four at a time.
bool wholeRunPassedLimit(const float* output) {
    using Float4 = float __attribute__((vector_size(16)));
    using Bits4 = int32_t __attribute__((vector_size(16)));
    using Bits2 = int64_t __attribute__((vector_size(16)));
    // Clearing the sign bit gives the magnitude.
    constexpr Bits4 magnitudeBits = Bits4{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
    Bits4 passed = Bits4{0, 0, 0, 0};
    for (int n = 0; n < maxRun; n += 4) {
        Bits4 outputs;
        std::memcpy(&outputs, output + n, sizeof outputs);
        passed |= reinterpret_cast<Float4>(outputs & magnitudeBits) > outputLimit;
    }
    const auto halves = reinterpret_cast<Bits2>(passed);
    return (halves[0] | halves[1]) != 0;
}

// Whether a lane's run passed historyLimit. A NaN, which no comparison finds,
// stays in the recursion and so shows in the history.
bool ranAway(const FilterLane& lane) {
    bool passed = false;
    if (lane.count == maxRun) {
        passed = wholeRunPassedLimit(lane.output);
    } else {
        for (int n = 0; n < lane.count; ++n)
            passed = passed || std::fabs(lane.output[n]) > outputLimit;
    }
    return passed || !(std::fabs(lane.filter->y1) <= VoiceLowPassFilter::historyLimit);
}
} // namespace

void filterSideBySide(const FilterLane* lanes, int laneCount) {
    // Most batches of voices have no filter running: they need no group, nor its filler below.
    if (laneCount <= 0) return;
    // A group with fewer lanes is filled with a filter without coefficients, filtering silence.
    VoiceLowPassFilter idleFilter;
    float idleOutput[maxRun];
    Group group;
    for (int first = 0; first < laneCount;) {
        // The lanes of a group run the same number of samples.
        const int count = lanes[first].count;
        int size = 1;
        while (size < groupSize && first + size < laneCount && lanes[first + size].count == count)
            ++size;
        for (int k = 0; k < groupSize; ++k) {
            const bool used = k < size;
            group.filters[k] = used ? lanes[first + k].filter : &idleFilter;
            if (used)
                feedForward(*lanes[first + k].filter, lanes[first + k].input, group.drives[k], count);
            else
                std::fill_n(group.drives[k], count, 0.0);
        }
        feedBack(group, count);
        for (int p = 0; 2 * p < size; ++p) {
            float* odd = 2 * p + 1 < size ? lanes[first + 2 * p + 1].output : idleOutput;
            spreadOutputs(group.outputs[p], lanes[first + 2 * p].output, odd, count);
        }
        for (int k = 0; k < size; ++k) {
            const FilterLane& lane = lanes[first + k];
            if (ranAway(lane)) {
                double input[maxRun];
                std::copy_n(lane.input, count, input);
                lane.filter->refilterFromClearedHistory(input, lane.output, count);
            }
        }
        first += size;
    }
}

} // namespace tessaly
