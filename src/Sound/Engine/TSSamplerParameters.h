#pragma once

#include "Sound/Engine/TSCoreSampler.h"
#include "audio/Parameter.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace tessaly {

// The sampler's 32 parameters, the one definition that everything else is made from: the
// node's properties and settings, the tree, the unit's records and the kernel's mapping.
//
// Columns: the node's property name; the address; the tree's identifier; the name shown
// to hosts (verbatim, doubled parentheses included); range; tree unit; the initial value
// of the tree; the unit's record before any write; the kind and where the kernel puts it:
//   RAMPED(field)       smoothed by a ramp whose value is copied into the core's field;
//   ENVELOPE(accessor)  a duration in seconds or a level, through the core's set/get accessor;
//   FLAG(field)         the core's bool field, on above 0.5;
//   FACTOR(field)       the core's float field, stored as given.
// The node sends the first ten (the tree's rampable ones) through their tree parameter, and
// the rest through the unit.
#define TS_SAMPLER_PARAMETER_TABLE(X)                                                                        \
    X(masterVolume, 0, masterVolume, "Master Volume", 0, 1, generic, 1, 0, RAMPED(masterVolume))             \
    X(pitchBend, 1, pitchBend, "Pitch Offset (semitones)", -1000, 1000, relativeSemitones, 0, 0,             \
      RAMPED(pitchOffset))                                                                                   \
    X(vibratoDepth, 2, vibratoDepth, "Vibrato amount (semitones)", 0, 24, relativeSemitones, 0, 0,           \
      RAMPED(vibratoDepth))                                                                                  \
    X(vibratoFrequency, 3, vibratoFrequency, "Vibrato Speed (hz)", 0, 200, hertz, 5, 5,                      \
      RAMPED(vibratoFrequency))                                                                              \
    X(voiceVibratoDepth, 4, voiceVibratoDepth, "Per-Voice Vibrato amount (semitones)", 0, 24,                \
      relativeSemitones, 0, 0, RAMPED(voiceVibratoDepth))                                                    \
    X(voiceVibratoFrequency, 5, voiceVibratoFrequency, "Per-Voice Vibrato Speed (hz)", 0, 200, hertz, 5, 5,  \
      RAMPED(voiceVibratoFrequency))                                                                         \
    X(filterCutoff, 6, filterCutoff, "Filter cutoff (harmonic))", 1, 1000, ratio, 4, 4,                      \
      RAMPED(cutoffMultiple))                                                                                \
    X(filterStrength, 7, filterStrength, "Filter EG strength", 0, 1000, ratio, 20, 20,                       \
      RAMPED(filterEnvelopeStrength))                                                                        \
    X(filterResonance, 8, filterResonance, "Filter resonance (dB))", -20, 20, decibels, 0, 0,                \
      RAMPED(linearResonance))                                                                               \
    X(glideRate, 9, glideRate, "Glide rate (sec/octave))", 0, 10, seconds, 0, 0, RAMPED(glideRate))          \
    X(attackDuration, 10, attackDuration, "Amplitude Attack duration (seconds)", 0, 1000, seconds, 0, 0,     \
      ENVELOPE(ADSRAttackDurationSeconds))                                                                   \
    X(holdDuration, 11, holdDuration, "Amplitude Hold duration (seconds)", 0, 1000, seconds, 0, 0,           \
      ENVELOPE(ADSRHoldDurationSeconds))                                                                     \
    X(decayDuration, 12, decayDuration, "Amplitude Decay duration (seconds)", 0, 1000, seconds, 0, 0,        \
      ENVELOPE(ADSRDecayDurationSeconds))                                                                    \
    X(sustainLevel, 13, sustainLevel, "Amplitude Sustain level (fraction)", 0, 1, generic, 1, 0,             \
      ENVELOPE(ADSRSustainFraction))                                                                         \
    X(releaseHoldDuration, 14, releaseHoldDuration, "Amplitude Release-Hold duration (seconds)", 0, 1000,    \
      seconds, 0, 0, ENVELOPE(ADSRReleaseHoldDurationSeconds))                                               \
    X(releaseDuration, 15, releaseDuration, "Amplitude Release duration (seconds)", 0, 1000, seconds, 0, 0,  \
      ENVELOPE(ADSRReleaseDurationSeconds))                                                                  \
    X(filterAttackDuration, 16, filterAttackDuration, "Filter Attack duration (seconds)", 0, 1000, seconds,  \
      0, 0, ENVELOPE(FilterAttackDurationSeconds))                                                           \
    X(filterDecayDuration, 17, filterDecayDuration, "Filter Decay duration (seconds)", 0, 1000, seconds, 0,  \
      0, ENVELOPE(FilterDecayDurationSeconds))                                                               \
    X(filterSustainLevel, 18, filterSustainLevel, "Filter Sustain level (fraction)", 0, 1, generic, 1, 0,    \
      ENVELOPE(FilterSustainFraction))                                                                       \
    X(filterReleaseDuration, 19, filterReleaseDuration, "Filter Release duration (seconds)", 0, 1000,        \
      seconds, 0, 0, ENVELOPE(FilterReleaseDurationSeconds))                                                 \
    X(filterEnable, 20, filterEnable, "Filter Enable", 0, 1, boolean, 0, 0, FLAG(isFilterEnabled))           \
    X(restartVoiceLFO, 21, restartVoiceLFO, "Restart Voice LFO", 0, 1, boolean, 0, 0, FLAG(restartVoiceLFO)) \
    X(pitchAttackDuration, 22, pitchAttackDuration, "Pitch Attack duration (seconds)", 0, 1000, seconds, 0,  \
      0, ENVELOPE(PitchAttackDurationSeconds))                                                               \
    X(pitchDecayDuration, 23, pitchDecayDuration, "Pitch Decay duration (seconds)", 0, 1000, seconds, 0, 0,  \
      ENVELOPE(PitchDecayDurationSeconds))                                                                   \
    X(pitchSustainLevel, 24, pitchSustainLevel, "Pitch Sustain level (fraction)", 0, 1, generic, 0, 0,       \
      ENVELOPE(PitchSustainFraction))                                                                        \
    X(pitchReleaseDuration, 25, pitchReleaseDuration, "Pitch Release duration (seconds)", 0, 1000, seconds,  \
      0, 0, ENVELOPE(PitchReleaseDurationSeconds))                                                           \
    X(pitchADSRSemitones, 26, pitchADSRSemitones, "Pitch EG Amount", -100, 100, generic, 0, 0,               \
      RAMPED(pitchADSRSemitones))                                                                            \
    X(loopThruRelease, 27, loopThruRelease, "Loop Thru Release", 0, 1, boolean, 0, 0, FLAG(loopThruRelease)) \
    X(isMonophonic, 28, monophonic, "Monophonic Mode", 0, 1, boolean, 0, 0, FLAG(isMonophonic))              \
    X(isLegato, 29, legato, "Legato Mode", 0, 1, boolean, 0, 0, FLAG(isLegato))                              \
    X(keyTrackingFraction, 30, keyTracking, "Key Tracking", -2, 2, generic, 1, 1, FACTOR(keyTracking))       \
    X(filterEnvelopeVelocityScaling, 31, filterEnvelopeVelocityScaling, "Filter Envelope Velocity Scaling",  \
      0, 1, generic, 0, 0, FACTOR(filterEnvelopeVelocityScaling))

// Addresses, named after the tree's identifiers. rampDuration has no tree parameter.
enum TSSamplerParameterAddress : uint64_t {
#define TS_SAMPLER_ADDRESS(property, address, identifier, ...) identifier##Address = address,
    TS_SAMPLER_PARAMETER_TABLE(TS_SAMPLER_ADDRESS)
#undef TS_SAMPLER_ADDRESS
        rampDurationAddress = 32,
};

inline constexpr int tsSamplerParameterCount = 32;

// The ramp duration, in seconds, that address 32 accepts.
inline constexpr float maximumRampDuration = 1000.0f;

// One row of the table.
struct TSSamplerParameterInfo {
    enum class Kind : uint8_t { ramped, envelope, flag, factor };

    uint64_t address;
    const char* property;
    const char* identifier;
    const char* name;
    float minValue;
    float maxValue;
    audio::ParameterUnit unit;
    float initialValue;
    double recordedValue;
    Kind kind;
    float TSCoreSampler::*field = nullptr;
    bool TSCoreSampler::*flag = nullptr;
    void (TSCoreSampler::*setEnvelope)(float) = nullptr;
    float (TSCoreSampler::*getEnvelope)() const = nullptr;

    // The tree marks the first ten as rampable; the node sends them through the tree.
    bool canRamp() const { return address <= glideRateAddress; }
};

#define RAMPED(core) TSSamplerParameterInfo::Kind::ramped, &TSCoreSampler::core, nullptr, nullptr, nullptr
#define ENVELOPE(accessor)                                                                                   \
    TSSamplerParameterInfo::Kind::envelope, nullptr, nullptr, &TSCoreSampler::set##accessor,                 \
        &TSCoreSampler::get##accessor
#define FLAG(core) TSSamplerParameterInfo::Kind::flag, nullptr, &TSCoreSampler::core, nullptr, nullptr
#define FACTOR(core) TSSamplerParameterInfo::Kind::factor, &TSCoreSampler::core, nullptr, nullptr, nullptr
#define TS_SAMPLER_INFO(property, address, identifier, name, minimum, maximum, unit, initial, recorded,      \
                        landing)                                                                             \
    TSSamplerParameterInfo{                                                                                  \
        address, #property, #identifier, name, minimum, maximum, audio::ParameterUnit::unit,                 \
        initial, recorded,  landing},

// The table in address order.
inline constexpr std::array<TSSamplerParameterInfo, tsSamplerParameterCount> tsSamplerParameters{
    {TS_SAMPLER_PARAMETER_TABLE(TS_SAMPLER_INFO)}};

// A row added, dropped or numbered twice must not compile: every address reaches the kernel
// by its number, so a gap or a repeat would silently send a value to another parameter.
#define TS_SAMPLER_ROW(...) +1
static_assert(0 TS_SAMPLER_PARAMETER_TABLE(TS_SAMPLER_ROW) == 32, "the table has one row per parameter, 32");
#undef TS_SAMPLER_ROW
static_assert(tsSamplerParameterCount == 32);
static_assert(
    [] {
        for (size_t row = 0; row < tsSamplerParameters.size(); ++row) {
            if (tsSamplerParameters[row].address != row) return false;
        }
        return true;
    }(),
    "the rows' addresses run 0, 1, 2 ... without a gap or a repeat");
static_assert(rampDurationAddress == 32 && rampDurationAddress == tsSamplerParameterCount,
              "the ramp duration sits at address 32, right after the last parameter");

#undef TS_SAMPLER_INFO
#undef RAMPED
#undef ENVELOPE
#undef FLAG
#undef FACTOR

// The row of a node property name ("filterCutoff", "keyTrackingFraction"), if there is one.
inline const TSSamplerParameterInfo* tsSamplerParameterNamed(std::string_view property) {
    for (const auto& info : tsSamplerParameters) {
        if (property == info.property) return &info;
    }
    return nullptr;
}

// The ramped rows in table order: the kernel keeps one ramp for each.
inline constexpr int tsSamplerRampCount = [] {
    int count = 0;
    for (const auto& info : tsSamplerParameters)
        count += info.kind == TSSamplerParameterInfo::Kind::ramped ? 1 : 0;
    return count;
}();

} // namespace tessaly
