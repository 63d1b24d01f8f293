#pragma once

#include "ui/Application.h"

namespace ui {
class Window;
}

namespace tessaly {

// Orientations a window may take, as a mask of one bit per orientation.
enum InterfaceOrientationMask : unsigned {
    interfaceOrientationMaskLandscapeRight = 1u << 3,
    interfaceOrientationMaskLandscapeLeft = 1u << 4,
    interfaceOrientationMaskLandscape =
        interfaceOrientationMaskLandscapeLeft | interfaceOrientationMaskLandscapeRight,
};

// The application object: brings every touch's motion record up to date before any view, control or
// gesture recognizer sees the event.
class PianoApplication : public ui::Application {
public:
    void sendEvent(ui::Event& event) override;

    // The application runs in landscape only, in every window.
    unsigned supportedInterfaceOrientationsForWindow(const ui::Window* window) const;
};

} // namespace tessaly
