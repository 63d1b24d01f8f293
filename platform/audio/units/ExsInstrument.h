#pragma once

#include "foundation/Error.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace audio {

// One key/velocity region of an exs instrument and the part of a sample it plays.
struct ExsZone {
    std::string name;
    bool oneShot = false;
    bool pitchTracking = true;
    bool reverse = false;
    int rootKey = 60;
    int fineTune = 0;   // cents
    int coarseTune = 0; // semitones
    int pan = 0;        // as stored, about -100 (left) ... +100 (right)
    int volume = 0;     // dB
    int keyLow = 0;
    int keyHigh = 127;
    int velocityLow = 0;
    int velocityHigh = 127;
    uint32_t sampleStart = 0; // frames
    uint32_t sampleEnd = 0;   // frames, exclusive; 0 = the whole sample
    bool loopOn = false;
    uint32_t loopStart = 0; // frames
    uint32_t loopEnd = 0;   // frames, exclusive
    int groupIndex = -1;    // into ExsInstrument::groups, -1 = none
    int sampleIndex = -1;   // into ExsInstrument::samples, -1 = none

    bool operator==(const ExsZone&) const = default;
};

struct ExsGroup {
    std::string name;
    int volume = 0; // dB
    int pan = 0;
    int velocityLow = 0;
    int velocityHigh = 127;
    int keyLow = 0;
    int keyHigh = 127;
    bool releaseTrigger = false; // its zones sound on note-off

    bool operator==(const ExsGroup&) const = default;
};

// Where a sample's audio lives: an absolute folder and a file name.
struct ExsSample {
    std::string name;
    uint32_t frameCount = 0;
    uint32_t sampleRate = 0;
    uint32_t bitsPerSample = 0;
    uint32_t channelCount = 0;
    std::string fileType; // "WAVE", "AIFF", ... whatever the byte order of the file
    std::string folder;
    std::string fileName;

    bool operator==(const ExsSample&) const = default;
};

// An exs sampler instrument as read from its file.
struct ExsInstrument {
    // Global parameter ids used for playback.
    enum Parameter : int {
        masterVolume = 7,
        coarseTune = 14,
        fineTune = 15,
        transpose = 45,
        ampSustain = 81,
        ampAttack = 82,
        ampDecay = 84,
        ampRelease = 85,
    };

    std::string name;
    std::vector<ExsZone> zones;
    std::vector<ExsGroup> groups;
    std::vector<ExsSample> samples;
    std::map<int, int> parameters;

    // The stored value of a global parameter, or the fallback when the file has none.
    int parameter(int id, int fallback) const;

    // Reads the file at path; an unreadable or malformed file gives nothing and an error.
    static std::optional<ExsInstrument> read(const std::string& path, foundation::Error* error = nullptr);
    static std::optional<ExsInstrument> parse(std::span<const uint8_t> bytes,
                                              foundation::Error* error = nullptr);

    bool operator==(const ExsInstrument&) const = default;
};

} // namespace audio
