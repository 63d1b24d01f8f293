#include "audio/units/SoundBankSynth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

namespace audio {

namespace {

constexpr int melodicBankMSB = 121;
constexpr int percussionBank = 128;
constexpr double synthGain = 0.5;

// FluidSynth reports why a load failed only through its log. While a load runs on a
// thread, that thread collects the messages; everywhere else they are dropped.
thread_local std::string* collectedLog = nullptr;

void collectLog(int, const char* message, void*) {
    if (collectedLog && message) {
        if (!collectedLog->empty()) *collectedLog += " ";
        *collectedLog += message;
    }
}

void routeFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN})
            fluid_set_log_function(level, collectLog, nullptr);
        for (int level : {FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

foundation::Error loadError(int code, const std::string& description, const std::string& log) {
    foundation::Error error{"SamplerUnit", code, {}, description};
    if (!log.empty()) error.userInfo[foundation::localizedFailureReasonKey] = description + " " + log;
    return error;
}

} // namespace

SoundBankSynth::SoundBankSynth(std::string path, int program, int bankMSB, int bankLSB)
    : path_(std::move(path)), program_(program), bankMSB_(bankMSB), bankLSB_(bankLSB) {}

SoundBankSynth::~SoundBankSynth() {
    close();
}

std::unique_ptr<SoundBankSynth> SoundBankSynth::load(const std::string& path, int program, int bankMSB,
                                                     int bankLSB, double sampleRate,
                                                     foundation::Error* error) {
    std::unique_ptr<SoundBankSynth> synth(new SoundBankSynth(path, program, bankMSB, bankLSB));
    if (auto failure = synth->open(sampleRate)) {
        if (error) *error = *failure;
        return nullptr;
    }
    return synth;
}

std::optional<foundation::Error> SoundBankSynth::open(double sampleRate) {
    close();
    routeFluidLog();
    std::string log;
    collectedLog = &log;
    struct StopCollecting {
        ~StopCollecting() { collectedLog = nullptr; }
    } stopCollecting;

    settings_ = new_fluid_settings();
    fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate);
    fluid_settings_setnum(settings_, "synth.gain", synthGain);
    // Notes and rendering both happen on the render thread, so FluidSynth needs no lock.
    fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
    fluid_settings_setint(settings_, "synth.reverb.active", 0);
    fluid_settings_setint(settings_, "synth.chorus.active", 0);
    // Only the chosen program's samples are read into memory.
    fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
    synth_ = new_fluid_synth(settings_);
    if (!synth_) {
        close();
        return loadError(1, "The sound bank synthesiser could not be created.", log);
    }
    // FluidSynth would wait for ever on a pipe and read a device without end: only a plain file
    // is handed to it.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path_, ec)) {
        close();
        return loadError(4, "The sound bank " + path_ + " is not a file that can be read.", log);
    }
    const int bankId = fluid_synth_sfload(synth_, path_.c_str(), 0);
    if (bankId == FLUID_FAILED) {
        close();
        return loadError(2, "The sound bank " + path_ + " cannot be loaded.", log);
    }
    const bool melodic = bankMSB_ == melodicBankMSB;
    const int bank = melodic ? bankLSB_ : percussionBank;
    fluid_synth_set_channel_type(synth_, 0, melodic ? CHANNEL_TYPE_MELODIC : CHANNEL_TYPE_DRUM);
    if (fluid_synth_program_select(synth_, 0, bankId, bank, program_) != FLUID_OK) {
        close();
        return loadError(3,
                         "The sound bank " + path_ + " has no program " + std::to_string(program_) +
                             " in bank " + std::to_string(bank) + ".",
                         log);
    }
    sampleRate_ = sampleRate;
    return std::nullopt;
}

void SoundBankSynth::close() {
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
    synth_ = nullptr;
    settings_ = nullptr;
}

bool SoundBankSynth::prepare(double sampleRate, int) {
    // Notes sent while nothing rendered belong to no sound any more.
    NoteEvent stale;
    while (events_.pop(stale)) {
    }
    tuningApplied_ = false;
    if (synth_ && sampleRate == sampleRate_) return true;
    // FluidSynth takes its rate at creation: a new rate needs a new synthesiser.
    return !open(sampleRate);
}

void SoundBankSynth::startNote(int note, int velocity) {
    events_.push({NoteEvent::Kind::start, uint8_t(note), uint8_t(velocity)});
}

void SoundBankSynth::stopNote(int note) {
    events_.push({NoteEvent::Kind::stop, uint8_t(note), 0});
}

void SoundBankSynth::setTuning(double cents) {
    tuning_.store(cents, std::memory_order_relaxed);
}

void SoundBankSynth::applyPending() {
    const double cents = tuning_.load(std::memory_order_relaxed);
    if (!tuningApplied_ || cents != appliedTuning_) {
        // Whole semitones and the remaining cents, each within its generator's usual range.
        const double semitones = std::trunc(cents / 100.0);
        fluid_synth_set_gen(synth_, 0, GEN_COARSETUNE, float(semitones));
        fluid_synth_set_gen(synth_, 0, GEN_FINETUNE, float(cents - semitones * 100.0));
        appliedTuning_ = cents;
        tuningApplied_ = true;
    }
    NoteEvent event;
    while (events_.pop(event)) {
        if (event.kind == NoteEvent::Kind::start)
            fluid_synth_noteon(synth_, 0, event.note, event.velocity);
        else
            fluid_synth_noteoff(synth_, 0, event.note);
    }
}

void SoundBankSynth::render(float* left, float* right, int frameCount) {
    if (!synth_) {
        std::fill(left, left + frameCount, 0.0f);
        std::fill(right, right + frameCount, 0.0f);
        return;
    }
    applyPending();
    fluid_synth_write_float(synth_, frameCount, left, 0, 1, right, 0, 1);
}

} // namespace audio
