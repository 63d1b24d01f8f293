#pragma once

#include "Sound/Instrument.h"

#include <array>
#include <functional>
#include <memory>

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

    // Loads the instrument 0.2 s later on the main queue and returns at once.
    void loadInstrument(std::shared_ptr<Instrument> instrument);
    // The current player's instrument, else the main view's.
    std::shared_ptr<Instrument> currentInstrument() const;
    // Notes outside 0-127 are ignored; velocity 0-1.
    void playNote(int note, double velocity);
    void stopNote(int note);
    // Releases the player and stops the engine.
    void stopEngine();
    // The transposition without its fine tuning, the "transpose" setting: what key names and the
    // audio status show, each by its whole semitones, so fine tuning never renames a key.
    double transposeSemitones() const;

private:
    Sampler();
    void load(const std::shared_ptr<Instrument>& instrument);
};

} // namespace tessaly
