/*
 * Keeps the one shared sound front, created on first use. loadInstrument queues a load and runs it
 * after a short delay on the main queue. A load that succeeds stops the engine, installs the
 * player and its node as the output and starts the engine again. stopOutput and restoreOutput
 * detach and reattach that output without reloading. playNote and stopNote pass notes to the
 * current player, keep a per-note flag, and call the recording hooks.
 */
#include "Sound/Sampler/Sampler.h"

#include "Players/Player.h"
#include "Sound/Settings.h"
#include "audio/io/AudioSession.h"
#include "audio/io/AudioSettings.h"
#include "audio/io/EngineManager.h"
#include "foundation/DispatchQueue.h"

#include <algorithm>
#include <memory>

namespace tessaly {

namespace {

// Seconds between loadInstrument and the load running.
constexpr double loadDelay = 0.2;
// With sustainHighNotes set, notes above this one are not stopped on release.
constexpr int highestStoppedNote = 91;

// A function-local static, so resetShared can drop the instance and shared() can build a new one.
std::unique_ptr<Sampler>& sharedInstance() {
    static std::unique_ptr<Sampler> sampler;
    return sampler;
}

bool isMidiNote(int note) {
    return note >= 0 && note <= 127;
}

// Across fronts, so a load scheduled by a replaced front never runs in its successor.
std::uint64_t loadCount = 0;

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

void Sampler::loadInstrument(std::shared_ptr<Instrument> instrument, LoadCompletion loaded) {
    // The id comes from a counter outside the front; the delayed block looks it up on whatever
    // shared() returns when it runs.
    const auto id = ++loadCount;
    pendingLoads_.push_back({id, std::move(instrument), std::move(loaded)});
    // The block reaches the front through shared() and holds no pointer to it, so a reset front
    // leaves nothing dangling.
    foundation::DispatchQueue::main().asyncAfter(loadDelay, [id] { Sampler::shared().runPendingLoad(id); });
}

void Sampler::runPendingLoad(std::uint64_t id) {
    const auto found = std::find_if(pendingLoads_.begin(), pendingLoads_.end(),
                                    [id](const PendingLoad& pending) { return pending.id == id; });
    if (found == pendingLoads_.end()) return; // run early by restoreOutput
    // Taken out and erased before loading, so no later call runs the same entry again.
    const PendingLoad pending = std::move(*found);
    pendingLoads_.erase(found);
    load(pending.instrument, pending.loaded);
}

std::shared_ptr<audio::AudioNode> Sampler::loadIntoPlayer(const std::shared_ptr<Instrument>& instrument,
                                                          std::shared_ptr<Player>& player,
                                                          const LoadCompletion& loaded) {
    player = playerForInstrument(*instrument);
    if (auto node = player->loadInstrument(instrument)) return node;
    // A player that reports nothing gets a generic failure with the instrument's title.
    const auto failure =
        player->loadFailure().value_or(InstrumentLoadFailure{instrument->title, cannotBePlayedReason});
    if (loaded)
        loaded(failure);
    else
        showLoadFailure(failure);
    return nullptr;
}

// The new instrument is loaded first: one that fails leaves the current sound playing.
void Sampler::load(const std::shared_ptr<Instrument>& instrument, const LoadCompletion& loaded) {
    std::shared_ptr<Player> player;
    auto node = loadIntoPlayer(instrument, player, loaded);
    if (!node) return;
    // The engine is stopped only after a successful load, then the new node is installed and the
    // engine restarted.
    audio::EngineManager::stop();
    install(std::move(player), std::move(node));
    // A start error leaves the engine silent; the front goes on as if it had started.
    audio::EngineManager::start();
    audio::AudioSession::sharedInstance().setPrefersNoInterruptionsFromSystemAlerts(true);
    isStarted = true;
    if (loaded) loaded(std::nullopt);
}

bool Sampler::holdsInstrument(const Instrument& instrument) const {
    // A player without a loaded node does not count, even if it still names the instrument.
    if (currentPlayer && loadedNode_)
        if (const auto playing = currentPlayer->instrument(); playing && sameSound(*playing, instrument))
            return true;
    // Queued loads count too, so an instrument waiting for its delay is already held.
    return std::any_of(pendingLoads_.begin(), pendingLoads_.end(), [&](const PendingLoad& pending) {
        return sameSound(*pending.instrument, instrument);
    });
}

void Sampler::stopOutput() {
    // The player and loadedNode_ are kept, which is what lets restoreOutput reattach the node
    // without reading anything.
    audio::EngineManager::stop();
    audio::EngineManager::setOutput(nullptr);
}

void Sampler::restoreOutput() {
    // Each pending load runs now in queue order; runPendingLoad erases it, so the loop ends, and
    // the delayed block later finds its id gone.
    while (!pendingLoads_.empty())
        runPendingLoad(pendingLoads_.front().id);
    // An output already set, for instance by a load just run, is left in place.
    if (audio::EngineManager::output()) return;
    if (currentPlayer && loadedNode_) {
        audio::EngineManager::setOutput(loadedNode_);
        return;
    }
    // With nothing kept, the current instrument is loaded with no completion, so a failure shows
    // the alert; the engine is not started here.
    const auto instrument = currentInstrument();
    if (!instrument) return;
    std::shared_ptr<Player> player;
    if (auto node = loadIntoPlayer(instrument, player, {})) install(std::move(player), std::move(node));
}

void Sampler::install(std::shared_ptr<Player> player, std::shared_ptr<audio::AudioNode> node) {
    // The old player is unloaded only when it is a different object; unloading a player handed
    // back again would drop the sound just loaded into it.
    if (currentPlayer && currentPlayer != player) currentPlayer->unload();
    currentPlayer = std::move(player);
    loadedNode_ = std::move(node);
    audio::EngineManager::setOutput(loadedNode_);
    // A newly loaded player gets the front's transposition.
    currentPlayer->setTranspose(transpose);
}

std::shared_ptr<Instrument> Sampler::currentInstrument() const {
    if (currentPlayer)
        if (auto instrument = currentPlayer->instrument()) return instrument;
    return hooks.mainViewInstrument ? hooks.mainViewInstrument() : nullptr;
}

void Sampler::playNote(int note, double velocity) {
    if (!isMidiNote(note)) return;
    // When stopOutput left no output, the application is asked to restore audio before the note.
    if (!audio::EngineManager::output() && hooks.restoreAudio) hooks.restoreAudio();
    // A note already sounding is stopped first, which also records its note-off.
    if (currentlyPlayedNote[std::size_t(note)]) stopNote(note);
    if (currentPlayer) currentPlayer->play(note, velocity);
    // The note is marked as sounding even when no player exists.
    currentlyPlayedNote[std::size_t(note)] = true;
    if (hooks.recordNoteOn) hooks.recordNoteOn(note, velocity);
}

void Sampler::stopNote(int note) {
    if (!isMidiNote(note)) return;
    const auto instrument = currentInstrument();
    // With sustainHighNotes, note 92 keeps ringing but is still marked off and recorded; note 91
    // is stopped.
    const bool sustains = instrument && instrument->sustainHighNotes && note > highestStoppedNote;
    if (!sustains && currentPlayer) currentPlayer->stop(note);
    currentlyPlayedNote[std::size_t(note)] = false;
    if (hooks.recordNoteOff) hooks.recordNoteOff(note);
}

double Sampler::transposeSemitones() const {
    return Settings::transpose();
}

void Sampler::stopEngine() {
    // With no player and no start since the last stop, the engine is left alone.
    if (!currentPlayer && !isStarted) return;
    if (currentPlayer) currentPlayer->unload();
    currentPlayer.reset();
    loadedNode_.reset();
    audio::EngineManager::stop();
    audio::EngineManager::setOutput(nullptr);
    isStarted = false;
}

bool sameSound(const Instrument& a, const Instrument& b) {
    // Title and description do not matter; two absent instrumentDataPath values count as equal.
    return a.directory == b.directory && a.instrumentDataPath == b.instrumentDataPath && a.preset == b.preset;
}

} // namespace tessaly
