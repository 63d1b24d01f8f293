/*
 * Passes non-empty typed text to the application's first responder when that responder implements
 * TextInputResponder.
 */
#include "ui/TextInput.h"

#include "ui/Application.h"

namespace ui {

bool deliverTextInput(const std::string& text) {
    auto* input = dynamic_cast<TextInputResponder*>(Application::shared().firstResponder());
    if (!input || text.empty()) return false;
    input->insertText(text);
    return true;
}

} // namespace ui
