/*
 * Gives a widget key its name from the keyboard's noteName and builds its description from the
 * note number and that name.
 */
#include "widget/Key.h"

#include "Keyboard/KeyDrawing/KeyPosition.h"

namespace tessaly::widget {

std::string Key::name() const {
    return noteName(note);
}

std::string Key::description() const {
    return "<Key: #" + std::to_string(note) + ", " + name() + ">";
}

} // namespace tessaly::widget
