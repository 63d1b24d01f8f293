#pragma once

namespace sequencing {

// A musical length or position: beats at a tempo, measured against a sample rate. In
// seconds it is always a whole number of sample frames.
struct Duration {
    double beats = 0;
    double sampleRate = 44100;
    double tempo = 60; // BPM

    static Duration fromSeconds(double seconds, double sampleRate = 44100, double tempo = 60) {
        return {seconds / 60.0 * tempo, sampleRate, tempo};
    }
    // The whole frames the beats last at the tempo, in seconds.
    double seconds() const;
};

} // namespace sequencing
