#pragma once

#include "audio/Parameter.h"

#include <array>
#include <cstdint>

namespace tessaly {

// Addresses of the sampler's parameters. rampDuration has no tree parameter.
enum TSSamplerParameterAddress : uint64_t {
    masterVolumeAddress = 0,
    pitchBendAddress = 1,
    vibratoDepthAddress = 2,
    vibratoFrequencyAddress = 3,
    voiceVibratoDepthAddress = 4,
    voiceVibratoFrequencyAddress = 5,
    filterCutoffAddress = 6,
    filterStrengthAddress = 7,
    filterResonanceAddress = 8,
    glideRateAddress = 9,
    attackDurationAddress = 10,
    holdDurationAddress = 11,
    decayDurationAddress = 12,
    sustainLevelAddress = 13,
    releaseHoldDurationAddress = 14,
    releaseDurationAddress = 15,
    filterAttackDurationAddress = 16,
    filterDecayDurationAddress = 17,
    filterSustainLevelAddress = 18,
    filterReleaseDurationAddress = 19,
    filterEnableAddress = 20,
    restartVoiceLFOAddress = 21,
    pitchAttackDurationAddress = 22,
    pitchDecayDurationAddress = 23,
    pitchSustainLevelAddress = 24,
    pitchReleaseDurationAddress = 25,
    pitchADSRSemitonesAddress = 26,
    loopThruReleaseAddress = 27,
    monophonicAddress = 28,
    legatoAddress = 29,
    keyTrackingAddress = 30,
    filterEnvelopeVelocityScalingAddress = 31,
    rampDurationAddress = 32,
};

inline constexpr int tsSamplerParameterCount = 32;

// One parameter of the sampler's tree.
struct TSSamplerParameterInfo {
    uint64_t address;
    const char* identifier;
    const char* name;
    float minValue;
    float maxValue;
    audio::ParameterUnit unit;
    float initialValue;
};

// The tree in address order. The names are shown to hosts exactly as written.
inline constexpr std::array<TSSamplerParameterInfo, tsSamplerParameterCount> tsSamplerParameters{{
    {0, "masterVolume", "Master Volume", 0, 1, audio::ParameterUnit::generic, 1},
    {1, "pitchBend", "Pitch Offset (semitones)", -1000, 1000, audio::ParameterUnit::relativeSemitones, 0},
    {2, "vibratoDepth", "Vibrato amount (semitones)", 0, 24, audio::ParameterUnit::relativeSemitones, 0},
    {3, "vibratoFrequency", "Vibrato Speed (hz)", 0, 200, audio::ParameterUnit::hertz, 5},
    {4, "voiceVibratoDepth", "Per-Voice Vibrato amount (semitones)", 0, 24,
     audio::ParameterUnit::relativeSemitones, 0},
    {5, "voiceVibratoFrequency", "Per-Voice Vibrato Speed (hz)", 0, 200, audio::ParameterUnit::hertz, 5},
    {6, "filterCutoff", "Filter cutoff (harmonic))", 1, 1000, audio::ParameterUnit::ratio, 4},
    {7, "filterStrength", "Filter EG strength", 0, 1000, audio::ParameterUnit::ratio, 20},
    {8, "filterResonance", "Filter resonance (dB))", -20, 20, audio::ParameterUnit::decibels, 0},
    {9, "glideRate", "Glide rate (sec/octave))", 0, 10, audio::ParameterUnit::seconds, 0},
    {10, "attackDuration", "Amplitude Attack duration (seconds)", 0, 1000, audio::ParameterUnit::seconds, 0},
    {11, "holdDuration", "Amplitude Hold duration (seconds)", 0, 1000, audio::ParameterUnit::seconds, 0},
    {12, "decayDuration", "Amplitude Decay duration (seconds)", 0, 1000, audio::ParameterUnit::seconds, 0},
    {13, "sustainLevel", "Amplitude Sustain level (fraction)", 0, 1, audio::ParameterUnit::generic, 1},
    {14, "releaseHoldDuration", "Amplitude Release-Hold duration (seconds)", 0, 1000,
     audio::ParameterUnit::seconds, 0},
    {15, "releaseDuration", "Amplitude Release duration (seconds)", 0, 1000, audio::ParameterUnit::seconds,
     0},
    {16, "filterAttackDuration", "Filter Attack duration (seconds)", 0, 1000, audio::ParameterUnit::seconds,
     0},
    {17, "filterDecayDuration", "Filter Decay duration (seconds)", 0, 1000, audio::ParameterUnit::seconds, 0},
    {18, "filterSustainLevel", "Filter Sustain level (fraction)", 0, 1, audio::ParameterUnit::generic, 1},
    {19, "filterReleaseDuration", "Filter Release duration (seconds)", 0, 1000, audio::ParameterUnit::seconds,
     0},
    {20, "filterEnable", "Filter Enable", 0, 1, audio::ParameterUnit::boolean, 0},
    {21, "restartVoiceLFO", "Restart Voice LFO", 0, 1, audio::ParameterUnit::boolean, 0},
    {22, "pitchAttackDuration", "Pitch Attack duration (seconds)", 0, 1000, audio::ParameterUnit::seconds, 0},
    {23, "pitchDecayDuration", "Pitch Decay duration (seconds)", 0, 1000, audio::ParameterUnit::seconds, 0},
    {24, "pitchSustainLevel", "Pitch Sustain level (fraction)", 0, 1, audio::ParameterUnit::generic, 0},
    {25, "pitchReleaseDuration", "Pitch Release duration (seconds)", 0, 1000, audio::ParameterUnit::seconds,
     0},
    {26, "pitchADSRSemitones", "Pitch EG Amount", -100, 100, audio::ParameterUnit::generic, 0},
    {27, "loopThruRelease", "Loop Thru Release", 0, 1, audio::ParameterUnit::boolean, 0},
    {28, "monophonic", "Monophonic Mode", 0, 1, audio::ParameterUnit::boolean, 0},
    {29, "legato", "Legato Mode", 0, 1, audio::ParameterUnit::boolean, 0},
    {30, "keyTracking", "Key Tracking", -2, 2, audio::ParameterUnit::generic, 1},
    {31, "filterEnvelopeVelocityScaling", "Filter Envelope Velocity Scaling", 0, 1,
     audio::ParameterUnit::generic, 0},
}};

// The ramp duration, in seconds, that address 32 accepts.
inline constexpr float maximumRampDuration = 1000.0f;

} // namespace tessaly
