#pragma once

#include "Players/InstrumentLoadFailure.h"
#include "Sound/Instrument.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace audio {
class AudioNode;
}

namespace tessaly {

class Player;

// The single front of the sound engine: loads one instrument at a time into the player its
// type selects, makes that player's node the engine's output, and starts and stops notes by
// MIDI number while remembering which notes sound. Main thread only.
class Sampler {
public:
    // Links to the parts of the application that come later: the view controller's audio
    // restore, the main view's instrument and the take being recorded. Each is optional;
    // the front works without them. The application sets them all in one place
    // (AppDelegate::connectSoundEngine).
    struct Hooks {
        std::function<void()> restoreAudio;
        std::function<std::shared_ptr<Instrument>()> mainViewInstrument;
        std::function<void(int note, double velocity)> recordNoteOn;
        std::function<void(int note)> recordNoteOff;
    };
    // Told how a load went: no failure once the instrument plays.
    using LoadCompletion = std::function<void(const std::optional<InstrumentLoadFailure>& failure)>;

    static Sampler& shared();
    // Replaces the shared front with a fresh one (tests).
    static void resetShared();

    std::shared_ptr<Player> currentPlayer;
    bool isStarted = false;
    std::array<bool, 128> currentlyPlayedNote{};
    // The transposition has its one owner here; the keys, the audio status and the players ask it.
    // transpose is what notes sound at, in semitones with the fine tuning as the fraction: the
    // "transpose" setting plus "fineTuning" / 100, taken from the settings when the front is
    // made. Whoever changes the transposition sets it here and then on the current player (a load
    // and an audio restore copy it to the new player).
    double transpose = 0.0;
    Hooks hooks;

    // Loads the instrument 0.2 s later on the main queue and returns at once; each call loads.
    // An instrument that fails to load never becomes current: what played goes on playing, and
    // `loaded` hears of the failure (without it, the "Error loading instrument" alert says why).
    void loadInstrument(std::shared_ptr<Instrument> instrument, LoadCompletion loaded = {});
    // Whether the front plays the instrument (with its sound loaded, running or stopped for a while)
    // or is about to load it: building views with it needs no load.
    bool holdsInstrument(const Instrument& instrument) const;
    // The current instrument, else the main view's.
    std::shared_ptr<Instrument> currentInstrument() const;
    // Notes outside 0-127 are ignored; velocity 0-1.
    void playNote(int note, double velocity);
    void stopNote(int note);
    // Releases the player and stops the engine.
    void stopEngine();
    // The transposition without its fine tuning, the "transpose" setting: what key names and the
    // audio status show, each by its whole semitones, so fine tuning never renames a key.
    double transposeSemitones() const;

    // Stops the engine and clears its output but keeps the player with the sound it loaded, so
    // restoreOutput brings it back at once, reading nothing again (idleness, the background).
    void stopOutput();
    // Gives the engine an output again: the loads waiting for their time run now, else the sound the
    // current player loaded comes back, else the current instrument is loaded into its player. The
    // caller starts the engine.
    void restoreOutput();

private:
    struct PendingLoad {
        std::uint64_t id;
        std::shared_ptr<Instrument> instrument;
        LoadCompletion loaded;
    };

    Sampler();
    void runPendingLoad(std::uint64_t id);
    void load(const std::shared_ptr<Instrument>& instrument, const LoadCompletion& loaded);
    // Loads the instrument into its player; null (after telling `loaded` or alerting) when it fails.
    std::shared_ptr<audio::AudioNode> loadIntoPlayer(const std::shared_ptr<Instrument>& instrument,
                                                     std::shared_ptr<Player>& player,
                                                     const LoadCompletion& loaded);

    // Makes the player with its newly loaded node current and the node the engine's output; the
    // player it replaces lets its sound go.
    void install(std::shared_ptr<Player> player, std::shared_ptr<audio::AudioNode> node);

    std::deque<PendingLoad> pendingLoads_;
    std::uint64_t nextLoadId_ = 0;
    // The node of the current player's last load: the engine's output while the sound runs.
    std::shared_ptr<audio::AudioNode> loadedNode_;
};

// Two instruments play the same sound: the same data file (or folder) and preset.
bool sameSound(const Instrument& a, const Instrument& b);

} // namespace tessaly
