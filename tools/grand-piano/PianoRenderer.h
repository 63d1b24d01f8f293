#pragma once

#include "NoteTake.h"

#include <string>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace grand_piano {

// Renders single notes of one program of a General MIDI sound bank, dry (no reverb, no chorus).
class PianoRenderer {
public:
    PianoRenderer(const std::string& soundFont, int program, double sampleRate);
    ~PianoRenderer();
    PianoRenderer(const PianoRenderer&) = delete;
    PianoRenderer& operator=(const PianoRenderer&) = delete;

    bool ok() const { return synth_ != nullptr; }

    // Holds the note for holdSeconds (or until it has decayed away), then releases it and
    // keeps rendering for releaseSeconds.
    NoteTake render(int note, int velocity, double holdSeconds, double releaseSeconds);

private:
    void renderInto(NoteTake& take, std::size_t frames);

    double sampleRate_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
};

} // namespace grand_piano
