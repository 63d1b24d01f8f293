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
    const Pair d = resonance * 0.5 * s;
    const Pair scale = 1.0 / (1.0 + d);
    const Pair above = 1.0 - c;
    // (1 + c) (1 - c): the sine squared, as the cosine read from the table gives it.
    const Pair sineSquared = (1.0 + c) * above;
    const Pair sine = Pair{std::sqrt(sineSquared[0]), std::sqrt(sineSquared[1])};
    const Pair feedback = (c - d) * scale;
    const Pair drive = sine * scale;
    const Pair inputDrive = above * scale;
    const Pair retention = (c + d) * scale;
    VoiceLowPassFilter* filters[2] = {&first, &second};
    for (int side = 0; side < 2; ++side) {
        VoiceLowPassFilter& filter = *filters[side];
        filter.feedback = feedback[side];
        filter.drive = drive[side];
        filter.inputDrive = inputDrive[side];
        filter.retention = retention[side];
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
// Four runs fill the wait of each one's recursion with the others' work.
constexpr int runsPerGroup = 4;
constexpr int maxRun = VoiceLowPassFilter::maxRun;

using Float4 = float __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));

// A pair of filters side by side: their coefficients and state.
struct FilterPair {
    Pair feedback, drive, inputDrive, retention;
    Pair bandPass, lowPass;
};

// One sample of each filter of a pair: process, the same arithmetic in the same order.
[[gnu::always_inline]] inline Pair step(Pair input, FilterPair& pair) {
    const Pair gathered = pair.drive * pair.bandPass + pair.inputDrive * input;
    pair.bandPass = pair.feedback * pair.bandPass + pair.drive * (input - pair.lowPass);
    const Pair next = pair.retention * pair.lowPass + gathered;
    const Pair output = 0.5 * (pair.lowPass + next);
    pair.lowPass = next;
    return output;
}

// The left and right filters of runs runs side by side, left and right of a run in one
// pair; two frames at a time, widened and narrowed together.
template <int runs> void filterGroup(const StereoFilterRun* group, int count) {
    FilterPair pairs[runs];
    const float* input[runs];
    float* output[runs];
    for (int r = 0; r < runs; ++r) {
        const VoiceLowPassFilter& left = *group[r].left;
        const VoiceLowPassFilter& right = *group[r].right;
        pairs[r] = {Pair{left.feedback, right.feedback},     Pair{left.drive, right.drive},
                    Pair{left.inputDrive, right.inputDrive}, Pair{left.retention, right.retention},
                    Pair{left.bandPass, right.bandPass},     Pair{left.lowPass, right.lowPass}};
        input[r] = group[r].input;
        output[r] = group[r].output;
    }
    int n = 0;
    for (; n + 1 < count; n += 2) {
        for (int r = 0; r < runs; ++r) {
            Float4 four;
            std::memcpy(&four, input[r] + 2 * n, sizeof four);
            const Double4 wide = __builtin_convertvector(four, Double4);
            const Pair first = step(__builtin_shufflevector(wide, wide, 0, 1), pairs[r]);
            const Pair second = step(__builtin_shufflevector(wide, wide, 2, 3), pairs[r]);
            const Float4 narrow =
                __builtin_convertvector(__builtin_shufflevector(first, second, 0, 1, 2, 3), Float4);
            std::memcpy(output[r] + 2 * n, &narrow, sizeof narrow);
        }
    }
    if (n < count) {
        for (int r = 0; r < runs; ++r) {
            FloatPair given;
            std::memcpy(&given, input[r] + 2 * n, sizeof given);
            const FloatPair narrow =
                __builtin_convertvector(step(__builtin_convertvector(given, Pair), pairs[r]), FloatPair);
            std::memcpy(output[r] + 2 * n, &narrow, sizeof narrow);
        }
    }
    for (int r = 0; r < runs; ++r) {
        group[r].left->bandPass = pairs[r].bandPass[0];
        group[r].left->lowPass = pairs[r].lowPass[0];
        group[r].right->bandPass = pairs[r].bandPass[1];
        group[r].right->lowPass = pairs[r].lowPass[1];
    }
}
} // namespace

void filterSideBySide(const StereoFilterRun* runs, int runCount) {
    for (int first = 0; first < runCount;) {
        // The runs of a group have the same length.
        const int count = runs[first].count;
        int size = 1;
        while (size < runsPerGroup && first + size < runCount && runs[first + size].count == count)
            ++size;
        switch (size) {
        case 1:
            filterGroup<1>(runs + first, count);
            break;
        case 2:
            filterGroup<2>(runs + first, count);
            break;
        case 3:
            filterGroup<3>(runs + first, count);
            break;
        default:
            filterGroup<4>(runs + first, count);
            break;
        }
        first += size;
    }
}

} // namespace tessaly
