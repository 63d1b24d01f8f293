/*
 * Generates the sines the tests feed in and compare against, and measures peaks over sample
 * ranges. pitch_measure does the measuring itself.
 */
#include "TestSignals.h"

#include "PitchMeasure.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace tessaly::test {

double noteFrequency(double note) {
    // Note 81 gives 440 × 2^(12/12) = 880 Hz, and note 57 gives 220 Hz.
    return 440.0 * std::exp2((note - 69.0) / 12.0);
}

std::vector<float> sine(double frequency, double sampleRate, int frames, double amplitude) {
    std::vector<float> values(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        values[static_cast<std::size_t>(i)] =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / sampleRate));
    return values;
}

double testFrequency(int channel) {
    // Channel 0 is 440 Hz, channel 1 is 880 Hz and channel 2 is 1320 Hz. The matching amplitudes
    // below are 0.5, 0.25 and about 0.167.
    return 440.0 * (channel + 1);
}

double testAmplitude(int channel) {
    return 0.5 / (channel + 1);
}

std::vector<std::vector<float>> makeTestSignal(int channelCount, int64_t frameCount, double sampleRate) {
    std::vector<std::vector<float>> channels;
    for (int c = 0; c < channelCount; ++c)
        channels.push_back(
            sine(testFrequency(c), sampleRate, static_cast<int>(frameCount), testAmplitude(c)));
    return channels;
}

double peak(const std::vector<float>& signal, std::size_t from, std::size_t to) {
    // to is clamped to the signal length. An empty or inverted range gives 0 instead of an
    // out-of-range span.
    const std::size_t end = std::min(to, signal.size());
    return from < end ? pitch_measure::peak(std::span(signal).subspan(from, end - from)) : 0.0;
}

} // namespace tessaly::test
