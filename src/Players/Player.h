#pragma once

#include "Sound/Instrument.h"
#include "audio/AudioNode.h"

#include <memory>

namespace tessaly {

// An instrument back-end: loads an instrument into an audio node for the engine, then
// starts and stops notes. Main thread only.
class Player {
public:
    virtual ~Player() = default;

    // The instrument last given to loadInstrument.
    virtual std::shared_ptr<Instrument> instrument() const = 0;
    // Loads the instrument and returns the node to make the engine's output.
    virtual std::shared_ptr<audio::AudioNode> loadInstrument(std::shared_ptr<Instrument> instrument) = 0;
    // velocity 0-1.
    virtual void play(int note, double velocity) = 0;
    virtual void stop(int note) = 0;
    // Drops the player's sound node.
    virtual void unload() = 0;
    // Semitones, fractional part included.
    virtual double transpose() const = 0;
    virtual void setTranspose(double transpose) = 0;
};

// The shared player for an instrument: folders of samples go to the sample player, sound
// banks to the sound-font player, any other data file to the exs player.
std::shared_ptr<Player> playerForInstrument(const Instrument& instrument);

// MIDI velocity of a 0-1 velocity: 127 x velocity, truncated.
inline int midiVelocity(double velocity) {
    return static_cast<int>(127.0 * velocity);
}

} // namespace tessaly
