/*
 * Starts the application: with no start instrument it prints the bundle path and exits with status
 * 1, else it hands the application and its delegate to the UI run loop.
 */
#include "Keyboard/PianoApplication.h"
#include "Screens/App/AppDelegate.h"
#include "Screens/App/ViewController.h"

#include "foundation/Bundle.h"
#include "ui/ApplicationMain.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    // Without the grand piano of the resources there is no keyboard to show.
    if (!tessaly::ViewController::initialInstrument()) {
        std::fprintf(stderr, "Tessaly: no instrument to start with; the grand piano is missing from %s\n",
                     foundation::Bundle::bundlePath().c_str());
        return 1;
    }
    return ui::applicationMain(argc, argv, std::make_shared<tessaly::PianoApplication>(),
                               std::make_shared<tessaly::AppDelegate>());
}
