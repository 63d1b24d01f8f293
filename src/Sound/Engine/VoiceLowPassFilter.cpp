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
    // theta / 2 lies in [0, 0.495]: neither phase needs wrapping. s and c are the sine and
    // cosine of pi theta, the cutoff's angle per sample.
    const float* values = sineTable().values.data();
    const Pair s = readSine(values, theta * 0.5);
    const Pair c = readSine(values, theta * 0.5 + 0.25);
    // With d = k s / 2, the response is that of the biquad (1 - c) / (2 (1 + d)) (1 + z^-1)^2
    // over 1 - 2 c / (1 + d) z^-1 + (1 - d) / (1 + d) z^-2; this filter's coefficients give
    // exactly that response from the same s and c, so g^2 = (1 - c) / (1 + c).
    const Pair scale = 1.0 / (1.0 + resonance * 0.5 * s);
    const Pair below = 1.0 + c, above = 1.0 - c;
    const Pair product2 = below * above;
    const Pair root = Pair{std::sqrt(product2[0]), std::sqrt(product2[1])};
    const Pair feedback = (c - resonance * 0.5 * s) * scale;
    const Pair drive = root * scale;
    const Pair inputDrive = above * scale;
    VoiceLowPassFilter* filters[2] = {&first, &second};
    for (int side = 0; side < 2; ++side) {
        VoiceLowPassFilter& filter = *filters[side];
        filter.feedback = feedback[side];
        filter.drive = drive[side];
        filter.inputDrive = inputDrive[side];
    }
}
} // namespace

VoiceLowPassFilter::VoiceLowPassFilter() {
    sineTable();
}

void VoiceLowPassFilter::init(double rate) {
    setSampleRate(rate);
    clearState();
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

// A group's lanes: their filters, inputs and outputs, side by side sample by sample.
struct Group {
    VoiceLowPassFilter* filters[groupSize];
    alignas(16) float inputs[pairsPerGroup][maxRun][2];
    alignas(16) float outputs[pairsPerGroup][maxRun][2];
};

// Gathers a pair of lanes' inputs, sample by sample.
void interleave(const float* even, const float* odd, float (&inputs)[maxRun][2], int count) {
    for (int n = 0; n < count; ++n) {
        inputs[n][0] = even[n];
        inputs[n][1] = odd[n];
    }
}

// process, for the first pairs pairs of a group's lanes side by side, the same arithmetic in
// the same order.
template <int pairs> void filterGroup(Group& group, int count) {
    Pair feedback[pairs], drive[pairs], inputDrive[pairs];
    Pair bandPass[pairs], lowPass[pairs];
    for (int p = 0; p < pairs; ++p) {
        const VoiceLowPassFilter& even = *group.filters[2 * p];
        const VoiceLowPassFilter& odd = *group.filters[2 * p + 1];
        feedback[p] = Pair{even.feedback, odd.feedback};
        drive[p] = Pair{even.drive, odd.drive};
        inputDrive[p] = Pair{even.inputDrive, odd.inputDrive};
        bandPass[p] = Pair{even.bandPass, odd.bandPass};
        lowPass[p] = Pair{even.lowPass, odd.lowPass};
    }
    for (int n = 0; n < count; ++n) {
        for (int p = 0; p < pairs; ++p) {
            FloatPair given;
            std::memcpy(&given, group.inputs[p][n], sizeof given);
            const Pair pull = __builtin_convertvector(given, Pair) - lowPass[p];
            const Pair gathered = drive[p] * bandPass[p] + inputDrive[p] * pull;
            bandPass[p] = feedback[p] * bandPass[p] + drive[p] * pull;
            const Pair output = lowPass[p] + 0.5 * gathered;
            lowPass[p] += gathered;
            const FloatPair rounded = __builtin_convertvector(output, FloatPair);
            std::memcpy(group.outputs[p][n], &rounded, sizeof rounded);
        }
    }
    for (int p = 0; p < pairs; ++p) {
        for (int side = 0; side < 2; ++side) {
            VoiceLowPassFilter& filter = *group.filters[2 * p + side];
            filter.bandPass = bandPass[p][side];
            filter.lowPass = lowPass[p][side];
        }
    }
}

// Hands a pair of lanes their outputs, each lane's samples one after another.
void spreadOutputs(const float (&outputs)[maxRun][2], float* even, float* odd, int count) {
    for (int n = 0; n < count; ++n) {
        even[n] = outputs[n][0];
        odd[n] = outputs[n][1];
    }
}
} // namespace

void filterSideBySide(const FilterLane* lanes, int laneCount) {
    // Most batches of voices have no filter running: they need no group, nor its filler below.
    if (laneCount <= 0) return;
    // An odd lane out is paired with a filter without coefficients, filtering silence.
    VoiceLowPassFilter idleFilter;
    const float silence[maxRun] = {};
    float idleOutput[maxRun];
    Group group;
    for (int first = 0; first < laneCount;) {
        // The lanes of a group run the same number of samples.
        const int count = lanes[first].count;
        int size = 1;
        while (size < groupSize && first + size < laneCount && lanes[first + size].count == count)
            ++size;
        for (int k = 0; k < groupSize; ++k)
            group.filters[k] = k < size ? lanes[first + k].filter : &idleFilter;
        // The pairs of lanes in use; an odd lane out is paired with the idle filter.
        const int pairs = (size + 1) / 2;
        for (int p = 0; p < pairs; ++p) {
            const float* odd = 2 * p + 1 < size ? lanes[first + 2 * p + 1].input : silence;
            interleave(lanes[first + 2 * p].input, odd, group.inputs[p], count);
        }
        switch (pairs) {
        case 1:
            filterGroup<1>(group, count);
            break;
        case 2:
            filterGroup<2>(group, count);
            break;
        case 3:
            filterGroup<3>(group, count);
            break;
        default:
            filterGroup<4>(group, count);
            break;
        }
        for (int p = 0; 2 * p < size; ++p) {
            float* odd = 2 * p + 1 < size ? lanes[first + 2 * p + 1].output : idleOutput;
            spreadOutputs(group.outputs[p], lanes[first + 2 * p].output, odd, count);
        }
        first += size;
    }
}

} // namespace tessaly
