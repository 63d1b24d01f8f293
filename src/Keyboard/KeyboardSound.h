#pragma once

#include "Sound/Sampler/Sampler.h"

#include <memory>

namespace tessaly {

// Where the keyboard sends its notes and instrument loads: the sampler front. Tests and tools may
// put a receiver of their own in its place to see the exact calls.
class KeyboardSound {
public:
    virtual ~KeyboardSound() = default;

    // The receiver in use; the sampler front unless another was set.
    static KeyboardSound& current();
    // Null restores the sampler front.
    static void setCurrent(std::shared_ptr<KeyboardSound> sound);

    virtual void playNote(int note, double velocity);
    virtual void stopNote(int note);
    // Loads the instrument into the sound engine; `loaded` hears how it went (see Sampler).
    virtual void loadInstrument(std::shared_ptr<Instrument> instrument, Sampler::LoadCompletion loaded);
    // Whether the sound engine plays the instrument already, or is about to load it.
    virtual bool holdsInstrument(const Instrument& instrument) const;
};

} // namespace tessaly
