#pragma once

// Measures a rendered tone: its fundamental, its level, and how far a frequency lies from another.

#include <span>

namespace pitch_measure {

// Frequency in Hz of the fundamental of a tone: the strongest spectral peak, or the lowest peak
// within 20 dB of it at a whole fraction of its frequency, its position interpolated between bins. Exact to a
// small fraction of a cent on a clean tone of a few dozen cycles, also under noise or a decaying envelope. 0
// for silence.
double frequency(std::span<const float> samples, double sampleRate);

double rms(std::span<const float> samples);

// Largest magnitude of a sample.
double peak(std::span<const float> samples);

// Distance of frequency above reference, in cents.
double cents(double frequency, double reference);

} // namespace pitch_measure
