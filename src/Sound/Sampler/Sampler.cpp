#include "Sound/Sampler/Sampler.h"

#include "Players/Player.h"
#include "Sound/Settings.h"
#include "audio/io/AudioSession.h"
#include "audio/io/AudioSettings.h"
#include "audio/io/EngineManager.h"
#include "foundation/DispatchQueue.h"

#include <memory>

namespace tessaly {

namespace {

constexpr double loadDelay = 0.2;
constexpr int highestStoppedNote = 91;

std::unique_ptr<Sampler>& sharedInstance() {
    static std::unique_ptr<Sampler> sampler;
    return sampler;
}

bool isMidiNote(int note) {
    return note >= 0 && note <= 127;
}

} // namespace

Sampler& Sampler::shared() {
    auto& sampler = sharedInstance();
    if (!sampler) sampler.reset(new Sampler());
    return *sampler;
}

void Sampler::resetShared() {
    sharedInstance().reset();
}

Sampler::Sampler() : transpose(transposeSemitones() + Settings::fineTuning() / 100.0) {
    audio::AudioSettings::setBufferLength(Settings::bufferLength());
    audio::AudioSettings::setPlaybackWhileMuted(true);
}

void Sampler::loadInstrument(std::shared_ptr<Instrument> instrument) {
    foundation::DispatchQueue::main().asyncAfter(loadDelay,
                                                 [instrument] { Sampler::shared().load(instrument); });
}

void Sampler::load(const std::shared_ptr<Instrument>& instrument) {
    if (currentPlayer) currentPlayer->unload();
    stopEngine();
    currentPlayer = playerForInstrument(*instrument);
    audio::EngineManager::setOutput(currentPlayer->loadInstrument(instrument));
    currentPlayer->setTranspose(transpose);
    // A start error leaves the engine silent; the front goes on as if it had started.
    audio::EngineManager::start();
    audio::AudioSession::sharedInstance().setPrefersNoInterruptionsFromSystemAlerts(true);
    isStarted = true;
}

std::shared_ptr<Instrument> Sampler::currentInstrument() const {
    if (currentPlayer)
        if (auto instrument = currentPlayer->instrument()) return instrument;
    return hooks.mainViewInstrument ? hooks.mainViewInstrument() : nullptr;
}

void Sampler::playNote(int note, double velocity) {
    if (!isMidiNote(note)) return;
    if (!audio::EngineManager::output() && hooks.restoreAudio) hooks.restoreAudio();
    if (currentlyPlayedNote[std::size_t(note)]) stopNote(note);
    if (currentPlayer) currentPlayer->play(note, velocity);
    currentlyPlayedNote[std::size_t(note)] = true;
    if (hooks.recordNoteOn) hooks.recordNoteOn(note, velocity);
}

void Sampler::stopNote(int note) {
    if (!isMidiNote(note)) return;
    const auto instrument = currentInstrument();
    const bool sustains = instrument && instrument->sustainHighNotes && note > highestStoppedNote;
    if (!sustains && currentPlayer) currentPlayer->stop(note);
    currentlyPlayedNote[std::size_t(note)] = false;
    if (hooks.recordNoteOff) hooks.recordNoteOff(note);
}

double Sampler::transposeSemitones() const {
    return Settings::transpose();
}

void Sampler::stopEngine() {
    if (!currentPlayer && !isStarted) return;
    if (currentPlayer) currentPlayer->unload();
    currentPlayer.reset();
    audio::EngineManager::stop();
    audio::EngineManager::setOutput(nullptr);
    isStarted = false;
}

} // namespace tessaly
