#include "Sound/Engine/VoiceLowPassFilter.h"

#include "Sound/Engine/WaveTable.h"

#include <algorithm>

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

} // namespace tessaly
