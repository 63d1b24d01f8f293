/*
 * Drives a FluidSynth synthesizer on MIDI channel 0 to render one note at a time. The constructor
 * loads the bank and selects the program, leaving synth_ null on any failure. render turns the
 * note on, holds it and then releases it, appending each stretch through renderInto to the take's
 * two channels. It silences the channel afterwards so that one take does not bleed into the next.
 */
#include "PianoRenderer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>

namespace grand_piano {

namespace {

// The hold phase renders in chunks of this many frames, and the decay check below runs once per
// chunk.
constexpr std::size_t block = 4096;
// A held note whose last block stays this far below its peak has decayed away.
constexpr double silentDb = -80.0;

} // namespace

PianoRenderer::PianoRenderer(const std::string& soundFont, int program, double sampleRate)
    : sampleRate_(sampleRate) {
    settings_ = new_fluid_settings();
    fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate);
    fluid_settings_setnum(settings_, "synth.gain", 1.0);
    fluid_settings_setint(settings_, "synth.reverb.active", 0);
    fluid_settings_setint(settings_, "synth.chorus.active", 0);
    fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
    synth_ = new_fluid_synth(settings_);
    const int id = synth_ ? fluid_synth_sfload(synth_, soundFont.c_str(), 0) : FLUID_FAILED;
    // A failed load or program select deletes the synth and nulls synth_, which is what ok()
    // reports.
    if (id == FLUID_FAILED || fluid_synth_program_select(synth_, 0, id, 0, program) != FLUID_OK) {
        if (synth_) delete_fluid_synth(synth_);
        synth_ = nullptr;
    }
}

PianoRenderer::~PianoRenderer() {
    if (synth_) delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
}

void PianoRenderer::renderInto(NoteTake& take, std::size_t frames) {
    const std::size_t at = take.frames();
    take.left.resize(at + frames);
    take.right.resize(at + frames);
    // Writes non-interleaved output, with left and right each advancing one float per frame,
    // straight into the tails that were just added.
    fluid_synth_write_float(synth_, int(frames), take.left.data() + at, 0, 1, take.right.data() + at, 0, 1);
}

NoteTake PianoRenderer::render(int note, int velocity, double holdSeconds, double releaseSeconds) {
    NoteTake take;
    take.note = note;
    fluid_synth_noteon(synth_, 0, note, velocity);
    const auto holdFrames = std::size_t(holdSeconds * sampleRate_);
    float peak = 0;
    while (take.frames() < holdFrames) {
        const std::size_t at = take.frames();
        renderInto(take, std::min(block, holdFrames - at));
        float blockPeak = 0;
        for (std::size_t i = at; i < take.frames(); ++i)
            blockPeak = std::max({blockPeak, std::fabs(take.left[i]), std::fabs(take.right[i])});
        peak = std::max(peak, blockPeak);
        // -80 dB is a factor of 10^-4, so with a peak of 0.3 the hold ends at the first chunk
        // whose loudest sample is below 0.00003. Leading all-zero chunks cannot end it, because
        // peak is still 0 for them.
        if (blockPeak < peak * float(std::pow(10.0, silentDb / 20.0))) break;
    }
    fluid_synth_noteoff(synth_, 0, note);
    renderInto(take, std::size_t(releaseSeconds * sampleRate_));
    // Nothing of this note may reach the next one.
    fluid_synth_all_sounds_off(synth_, 0);
    NoteTake discard;
    // One chunk is rendered into a take that is thrown away, so whatever the silencing leaves
    // behind does not open the next note's take.
    renderInto(discard, block);
    return take;
}

} // namespace grand_piano
