/*
 * Refreshes the motion record of every touch in an event before the toolkit dispatches it, and
 * keeps windows in landscape.
 */
#include "Keyboard/PianoApplication.h"

#include "Keyboard/TouchParams.h"

namespace tessaly {

void PianoApplication::sendEvent(ui::Event& event) {
    for (const auto& touch : event.allTouches())
        updateTouchParams(*touch);
    ui::Application::sendEvent(event);
}

unsigned PianoApplication::supportedInterfaceOrientationsForWindow(const ui::Window*) const {
    return interfaceOrientationMaskLandscape;
}

} // namespace tessaly
