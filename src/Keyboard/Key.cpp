#include "Keyboard/Key.h"

#include "Keyboard/KeyDrawing/KeyPosition.h"
#include "Sound/Settings.h"

namespace tessaly {

std::string Key::name() const {
    return noteName(note + static_cast<int>(Settings::transpose()));
}

std::string Key::description() const {
    return "<Key: #" + std::to_string(note) + ", " + name() + ">";
}

} // namespace tessaly
