#pragma once

#include <string>

namespace ui {

// A responder that takes typed text. Text arrives as the characters the keyboard layout and
// input method produced (already shifted and composed), separately from the key presses.
class TextInputResponder {
public:
    virtual ~TextInputResponder() = default;
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
};

// Hands typed text to the first responder when it takes text; otherwise it is dropped.
// Returns whether it was taken.
bool deliverTextInput(const std::string& text);

} // namespace ui
