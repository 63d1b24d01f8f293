#pragma once

// Signals the tests feed to the system and read back.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaly::test {

// Equal-tempered frequency of a (possibly fractional) note number, A4 = 69 = 440 Hz.
double noteFrequency(double note);

// One channel of a sine at the given frequency.
std::vector<float> sine(double frequency, double sampleRate, int frames, double amplitude = 0.5);

// Channel c of the multichannel test signal: a sine of 440 * (c + 1) Hz at amplitude 0.5 / (c + 1),
// so that each channel can be told apart by pitch and level.
double testFrequency(int channel);
double testAmplitude(int channel);
std::vector<std::vector<float>> makeTestSignal(int channelCount, int64_t frameCount, double sampleRate);

// Largest magnitude of samples [from, to) of a signal.
double peak(const std::vector<float>& signal, std::size_t from = 0, std::size_t to = SIZE_MAX);

} // namespace tessaly::test
