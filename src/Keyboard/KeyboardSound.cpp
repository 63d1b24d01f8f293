/*
 * Keeps one process-wide receiver of keyboard sound calls in a function-local shared pointer,
 * first filled with a plain KeyboardSound. The base methods pass each call straight to the shared
 * Sampler, so a receiver set through setCurrent sees the calls in its place.
 */
#include "Keyboard/KeyboardSound.h"

#include "Sound/Sampler/Sampler.h"

namespace tessaly {

namespace {

std::shared_ptr<KeyboardSound>& slot() {
    static std::shared_ptr<KeyboardSound> sound = std::make_shared<KeyboardSound>();
    return sound;
}

} // namespace

KeyboardSound& KeyboardSound::current() {
    return *slot();
}

void KeyboardSound::setCurrent(std::shared_ptr<KeyboardSound> sound) {
    // Null never reaches the slot, so current() can always dereference it.
    slot() = sound ? std::move(sound) : std::make_shared<KeyboardSound>();
}

void KeyboardSound::playNote(int note, double velocity) {
    Sampler::shared().playNote(note, velocity);
}

void KeyboardSound::stopNote(int note) {
    Sampler::shared().stopNote(note);
}

void KeyboardSound::loadInstrument(std::shared_ptr<Instrument> instrument, Sampler::LoadCompletion loaded) {
    Sampler::shared().loadInstrument(std::move(instrument), std::move(loaded));
}

bool KeyboardSound::holdsInstrument(const Instrument& instrument) const {
    return Sampler::shared().holdsInstrument(instrument);
}

} // namespace tessaly
