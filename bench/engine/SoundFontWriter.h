#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// One looping sample of a SoundFont 2 bank, mono or stereo (left and right stored as a
// linked pair, panned hard apart), played over a range of keys.
struct SoundFontSample {
    std::vector<int16_t> left;
    // Empty for a mono sample.
    std::vector<int16_t> right;
    uint32_t sampleRate = 48000;
    uint8_t rootKey = 60;
    uint8_t lowKey = 0;
    uint8_t highKey = 127;
    // Loop points in frames of the sample.
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
};

// A minimal bank: one preset of one instrument whose zones play the samples, all with the
// same release and, optionally, a resonant low-pass filter moved by the modulation envelope.
struct SoundFontBank {
    std::vector<SoundFontSample> samples;
    // Filter cutoff in absolute cents and resonance in centibels; 0 leaves the defaults.
    int16_t filterCutoffCents = 0;
    int16_t filterResonanceCentibels = 0;
    // Modulation envelope: attack in timecents and its depth on the cutoff in cents; 0 leaves it off.
    int16_t modEnvAttackTimecents = 0;
    int16_t modEnvToFilterFcCents = 0;
};

bool writeSoundFont(const std::string& path, const SoundFontBank& bank);

} // namespace bench
