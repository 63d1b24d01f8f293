#pragma once

#include "Players/InstrumentLoadFailure.h"
#include "Sound/Instrument.h"
#include "audio/AudioNode.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace tessaly {

// An instrument back-end: loads an instrument into an audio node for the engine, then
// starts and stops notes. Main thread only.
class Player {
public:
    virtual ~Player() = default;

    // The instrument last given to loadInstrument.
    virtual std::shared_ptr<Instrument> instrument() const = 0;
    // Loads the instrument and returns the node to make the engine's output. A load that fails
    // returns null and leaves the player as it was (its instrument and node); loadFailure() says why.
    virtual std::shared_ptr<audio::AudioNode> loadInstrument(std::shared_ptr<Instrument> instrument) = 0;
    // Why the last load failed; none after one that succeeded. A player that cannot fail keeps this.
    virtual std::optional<InstrumentLoadFailure> loadFailure() const { return std::nullopt; }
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

// MIDI velocity of a 0-1 velocity: 127 x velocity, truncated. A velocity outside 0-1 (or NaN)
// is held to that range, so it can never wrap around to another MIDI velocity.
inline int midiVelocity(double velocity) {
    if (!(velocity > 0.0)) return 0;
    return static_cast<int>(127.0 * std::min(velocity, 1.0));
}

} // namespace tessaly
