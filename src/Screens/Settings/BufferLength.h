#pragma once

#include <optional>
#include <string>

namespace tessaly {

// "%d samples (%.1f ms)": 2^exponent samples and their duration at the sample rate.
std::string bufferText(int exponent, double sampleRate);

// The sample rate the sound device runs at.
double outputSampleRate();

// Gives the sound device a buffer of 2^exponent samples: the notes that sound are released first,
// then a running device reopens with it. A device that refuses it reopens with the buffer it had,
// and the exponent kept is returned; none when the new one is in use (or will be, at the next start
// of a stopped device).
std::optional<int> changeBufferLength(int exponent);

} // namespace tessaly
