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

// The table read at a phase in [0, 1) that needs no wrapping, as WaveTable::read
// gives it, without its general bookkeeping: a moving cutoff asks for two reads
// per voice and chunk.
inline double readSine(const float* values, float phase) {
    const double position = static_cast<double>(phase) * sineTableSize;
    const auto i = static_cast<int32_t>(position);
    const double frac = position - i;
    return static_cast<float>((1.0 - frac) * values[i] + frac * values[i + 1]);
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
    if (cutoff == lastCutoff && resonance == lastResonance) return false;
    // Written so that NaN takes the lower bound: NaN coefficients would stay in the history for good.
    cutoff = cutoff >= 12.0 ? cutoff : 12.0;
    resonance = resonance >= 0.10000000149011612 ? std::min(resonance, 10.0) : 0.10000000149011612;
    lastCutoff = cutoff;
    lastResonance = resonance;
    const double theta = std::min(cutoff * twoOverSampleRate, 0.99);
    // theta / 2 lies in [0, 0.495]: neither phase needs wrapping.
    const float* values = sineTable().values.data();
    const double s = readSine(values, static_cast<float>(theta * 0.5));
    const double c = readSine(values, static_cast<float>(theta * 0.5 + 0.25));
    const double d = resonance * 0.5 * s;
    const double beta = 0.5 * (1.0 - d) / (1.0 + d);
    const double gamma = (0.5 + beta) * c;
    const double alpha = (0.5 + beta - gamma) * 0.25;
    a0 = 2.0 * alpha;
    a1 = 4.0 * alpha;
    a2 = 2.0 * alpha;
    b1 = -2.0 * gamma;
    b2 = 2.0 * beta;
    // A run's look-ahead form: the recursion times its mirror in z (see processRun).
    tap1 = a1 - b1 * a0;
    tap2 = a2 - b1 * a1 + b2 * a0;
    tap3 = b2 * a1 - b1 * a2;
    tap4 = b2 * a2;
    twoBack = 2.0 * b2 - b1 * b1;
    fourBack = b2 * b2;
    return true;
}

namespace {
using Pair = double __attribute__((vector_size(16)));
using FloatPair = float __attribute__((vector_size(8)));
// Two pairs of lanes hide most of the recursion's wait without running out of registers.
constexpr int pairsPerGroup = 2;
constexpr int groupSize = 2 * pairsPerGroup;

// The filters, inputs and outputs of one group, lane by lane.
struct Group {
    VoiceLowPassFilter* filters[groupSize];
    const double* inputs[groupSize];
    float* outputs[groupSize];
};

// Each pair of lanes runs process's arithmetic in the same order, so each
// lane's output is exactly process's.
void filterGroup(const Group& group, int count) {
    Pair a0[pairsPerGroup], a1[pairsPerGroup], a2[pairsPerGroup], b1[pairsPerGroup], b2[pairsPerGroup];
    Pair x1[pairsPerGroup], x2[pairsPerGroup], y1[pairsPerGroup], y2[pairsPerGroup];
    for (int p = 0; p < pairsPerGroup; ++p) {
        const VoiceLowPassFilter& even = *group.filters[2 * p];
        const VoiceLowPassFilter& odd = *group.filters[2 * p + 1];
        a0[p] = Pair{even.a0, odd.a0};
        a1[p] = Pair{even.a1, odd.a1};
        a2[p] = Pair{even.a2, odd.a2};
        b1[p] = Pair{even.b1, odd.b1};
        b2[p] = Pair{even.b2, odd.b2};
        x1[p] = Pair{even.x1, odd.x1};
        x2[p] = Pair{even.x2, odd.x2};
        y1[p] = Pair{even.y1, odd.y1};
        y2[p] = Pair{even.y2, odd.y2};
    }
#pragma GCC unroll 2
    for (int n = 0; n < count; ++n) {
        for (int p = 0; p < pairsPerGroup; ++p) {
            const Pair u = Pair{group.inputs[2 * p][n], group.inputs[2 * p + 1][n]};
            const Pair y = (a0[p] * u + a1[p] * x1[p] + a2[p] * x2[p] - b2[p] * y2[p]) - b1[p] * y1[p];
            x2[p] = x1[p];
            x1[p] = u;
            y2[p] = y1[p];
            y1[p] = y;
            const FloatPair rounded = __builtin_convertvector(y, FloatPair);
            group.outputs[2 * p][n] = rounded[0];
            group.outputs[2 * p + 1][n] = rounded[1];
        }
    }
    for (int p = 0; p < pairsPerGroup; ++p) {
        for (int side = 0; side < 2; ++side) {
            VoiceLowPassFilter& filter = *group.filters[2 * p + side];
            filter.x1 = x1[p][side];
            filter.x2 = x2[p][side];
            filter.y1 = y1[p][side];
            filter.y2 = y2[p][side];
        }
    }
}

// Whether a lane's run passed historyLimit, four outputs at a time. A NaN,
// which no comparison finds, stays in the recursion and so shows in the history.
bool ranAway(const FilterLane& lane) {
    using Float4 = float __attribute__((vector_size(16)));
    using Bits4 = int32_t __attribute__((vector_size(16)));
    // Clearing the sign bit gives the magnitude.
    constexpr Bits4 magnitudeBits = Bits4{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
    constexpr auto limit = static_cast<float>(VoiceLowPassFilter::historyLimit);
    Bits4 passed = Bits4{0, 0, 0, 0};
    int n = 0;
    for (; n + 4 <= lane.count; n += 4) {
        Bits4 outputs;
        std::memcpy(&outputs, lane.output + n, sizeof outputs);
        passed |= reinterpret_cast<Float4>(outputs & magnitudeBits) > limit;
    }
    bool result = (passed[0] | passed[1] | passed[2] | passed[3]) != 0;
    for (; n < lane.count; ++n)
        result = result || std::fabs(lane.output[n]) > limit;
    return result || !(std::fabs(lane.filter->y1) <= VoiceLowPassFilter::historyLimit);
}
} // namespace

void filterSideBySide(const FilterLane* lanes, int laneCount) {
    // A group with fewer lanes is filled with a filter without coefficients, filtering silence.
    VoiceLowPassFilter idleFilter;
    alignas(16) const double silence[VoiceLowPassFilter::maxRun] = {};
    float idleOutput[VoiceLowPassFilter::maxRun];
    for (int first = 0; first < laneCount;) {
        // The lanes of a group run the same number of samples.
        const int count = lanes[first].count;
        int size = 1;
        while (size < groupSize && first + size < laneCount && lanes[first + size].count == count)
            ++size;
        Group group;
        for (int k = 0; k < groupSize; ++k) {
            const bool used = k < size;
            group.filters[k] = used ? lanes[first + k].filter : &idleFilter;
            group.inputs[k] = used ? lanes[first + k].input : silence;
            group.outputs[k] = used ? lanes[first + k].output : idleOutput;
        }
        filterGroup(group, count);
        for (int k = 0; k < size; ++k) {
            const FilterLane& lane = lanes[first + k];
            if (ranAway(lane)) lane.filter->refilterFromClearedHistory(lane.input, lane.output, count);
        }
        first += size;
    }
}

} // namespace tessaly
