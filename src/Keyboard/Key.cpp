/*
 * Names a key by its note shifted by the sampler's transposition, truncated to whole semitones:
 * note 60 at +2 reads "D4".
 */
#include "Keyboard/Key.h"

#include "Keyboard/KeyDrawing/KeyPosition.h"
#include "Sound/Sampler/Sampler.h"

namespace tessaly {

std::string Key::name() const {
    return noteName(note + static_cast<int>(Sampler::shared().transposeSemitones()));
}

std::string Key::description() const {
    return "<Key: #" + std::to_string(note) + ", " + name() + ">";
}

} // namespace tessaly
