#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Writes a minimal SoundFont 2 bank: one preset of one instrument over one
// looping mono 16-bit sample, optionally with a resonant low-pass filter.
struct SoundFontSample {
    std::vector<int16_t> frames;
    uint32_t sampleRate = 48000;
    uint8_t rootKey = 60;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    // Filter cutoff in absolute cents and resonance in centibels; 0 leaves the defaults.
    int16_t filterCutoffCents = 0;
    int16_t filterResonanceCentibels = 0;
    // Modulation envelope: attack in timecents and its depth on the cutoff in cents; 0 leaves it off.
    int16_t modEnvAttackTimecents = 0;
    int16_t modEnvToFilterFcCents = 0;
};

bool writeSoundFont(const std::string& path, const SoundFontSample& sample);

} // namespace bench
