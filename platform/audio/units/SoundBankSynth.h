#pragma once

#include "audio/units/NoteEventQueue.h"
#include "audio/units/SamplerUnitSource.h"

#include "foundation/Error.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace audio {

// One program of an sf2 or dls sound bank, played by FluidSynth inside our own render call.
// FluidSynth is only touched by the render thread once loaded: notes and tuning reach it
// through a lock-free queue and an atomic, so it runs without its own locks.
class SoundBankSynth final : public SamplerUnitSource {
public:
    ~SoundBankSynth() override;

    // Loads the program of the bank. bankMSB 121 selects a melodic bank (bankLSB its number),
    // 120 the percussion bank.
    static std::unique_ptr<SoundBankSynth> load(const std::string& path, int program, int bankMSB,
                                                int bankLSB, double sampleRate, foundation::Error* error);

    bool prepare(double sampleRate, int maximumFramesToRender) override;
    void startNote(int note, int velocity) override;
    void stopNote(int note) override;
    void setTuning(double cents) override;
    void render(float* left, float* right, int frameCount) override;

private:
    SoundBankSynth(std::string path, int program, int bankMSB, int bankLSB);
    std::optional<foundation::Error> open(double sampleRate);
    void close();
    void applyPending();

    std::string path_;
    int program_;
    int bankMSB_;
    int bankLSB_;
    double sampleRate_ = 0;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    NoteEventQueue events_;
    std::atomic<double> tuning_{0.0};
    double appliedTuning_ = 0.0;
    bool tuningApplied_ = false;
};

} // namespace audio
