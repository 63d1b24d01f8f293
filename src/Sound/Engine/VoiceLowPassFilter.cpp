#include "Sound/Engine/VoiceLowPassFilter.h"

#include "Sound/Engine/WaveTable.h"

#include <algorithm>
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
} // namespace

VoiceLowPassFilter::VoiceLowPassFilter() {
    sineTable();
}

void VoiceLowPassFilter::init(double rate) {
    sampleRate = rate;
    x1 = x2 = y1 = y2 = 0.0;
    lastCutoff = -1.0;
    lastResonance = -1.0;
}

void VoiceLowPassFilter::setParameters(double cutoff, double resonance) {
    if (cutoff == lastCutoff && resonance == lastResonance) return;
    // Written so that NaN takes the lower bound: NaN coefficients would stay in the history for good.
    cutoff = cutoff >= 12.0 ? cutoff : 12.0;
    resonance = resonance >= 0.10000000149011612 ? std::min(resonance, 10.0) : 0.10000000149011612;
    lastCutoff = cutoff;
    lastResonance = resonance;
    const double theta = std::min(2.0 * cutoff / sampleRate, 0.99);
    const auto& table = sineTable();
    const double s = table.read(static_cast<float>(theta * 0.5));
    const double c = table.read(static_cast<float>(theta * 0.5 + 0.25));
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
}

void VoiceLowPassFilter::processRun(const double* input, float* output, int count) {
    if (count != maxRun) {
        for (int k = 0; k < count; ++k)
            output[k] = process(static_cast<float>(input[k]));
        return;
    }
    // The first two outputs come from the recursion itself. Each later one is
    // taken from the outputs two and four samples back: the recursion times
    // its mirror in z, whose added poles -p are cancelled by added zeros.
    // Even and odd samples then form two chains that run side by side in one
    // pair of doubles, with one multiply and one subtraction per link.
    using Pair = double __attribute__((vector_size(16)));
    using FloatPair = float __attribute__((vector_size(8)));
    const double y0 = (a0 * input[0] + a1 * x1 + a2 * x2 - b2 * y2) - b1 * y1;
    const double y1st = (a0 * input[1] + a1 * input[0] + a2 * x1 - b2 * y1) - b1 * y0;
    output[0] = static_cast<float>(y0);
    output[1] = static_cast<float>(y1st);
    // Feed-forward taps of the combined form.
    const Pair h0 = Pair{a0, a0};
    const Pair h1 = Pair{tap1, tap1}, h2 = Pair{tap2, tap2}, h3 = Pair{tap3, tap3}, h4 = Pair{tap4, tap4};
    const Pair c2 = Pair{twoBack, twoBack}, c4 = Pair{fourBack, fourBack};
    // Pair k holds samples 2k and 2k + 1; the shifted pairs start one sample earlier.
    Pair inputsBack2 = Pair{x2, x1};
    Pair inputsBack1 = Pair{input[0], input[1]};
    Pair shiftedBack1 = Pair{x1, input[0]};
    Pair outputsBack2 = Pair{y2, y1};
    Pair outputsBack1 = Pair{y0, y1st};
    for (int k = 2; k < maxRun; k += 2) {
        const Pair inputs = Pair{input[k], input[k + 1]};
        const Pair shifted = __builtin_shufflevector(inputsBack1, inputs, 1, 2);
        const Pair drive =
            h0 * inputs + h1 * shifted + h2 * inputsBack1 + h3 * shiftedBack1 + h4 * inputsBack2;
        const Pair outputs = (drive - c4 * outputsBack2) - c2 * outputsBack1;
        const FloatPair rounded = __builtin_convertvector(outputs, FloatPair);
        std::memcpy(output + k, &rounded, sizeof rounded);
        inputsBack2 = inputsBack1;
        inputsBack1 = inputs;
        shiftedBack1 = shifted;
        outputsBack2 = outputsBack1;
        outputsBack1 = outputs;
    }
    x2 = inputsBack1[0];
    x1 = inputsBack1[1];
    y2 = outputsBack1[0];
    y1 = outputsBack1[1];
}

} // namespace tessaly
