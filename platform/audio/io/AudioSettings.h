#pragma once

#include "audio/io/AudioFormat.h"

namespace audio {

// Process-wide audio settings: the output buffer length (2^bufferLength frames),
// playback while the ring switch is on silent, and the sample rate. A change of
// buffer length or sample rate reaches the shared engine at once: a running engine
// reopens its device with the new buffer.
class AudioSettings {
public:
    static constexpr int minimumBufferLength = 5;  // 32 frames
    static constexpr int maximumBufferLength = 12; // 4096 frames
    static constexpr int defaultBufferLength = 10;
    static constexpr double defaultSampleRate = 44100.0;

    static int bufferLength();
    // Values outside 5-12 are clamped into that range.
    static void setBufferLength(int exponent);
    static int bufferFrames() { return 1 << bufferLength(); }

    // Accepted and remembered; a desktop has no ring switch, so sound always plays.
    static bool playbackWhileMuted();
    static void setPlaybackWhileMuted(bool enabled);

    static double sampleRate();
    // Rates that are not finite or outside 8000-192000 Hz are ignored.
    static void setSampleRate(double rate);

    // The output format the settings describe.
    static AudioFormat format() { return {sampleRate(), bufferFrames()}; }

    // Back to the defaults (tests start from a clean state).
    static void reset();
};

} // namespace audio
