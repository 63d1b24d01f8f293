/*
 * Starts the app by handing a new PianoApplication and AppDelegate to the UI framework's main
 * loop.
 */
#include "Keyboard/PianoApplication.h"
#include "Screens/AppDelegate.h"

#include "ui/ApplicationMain.h"

#include <memory>

int main(int argc, char** argv) {
    return ui::applicationMain(argc, argv, std::make_shared<tessaly::PianoApplication>(),
                               std::make_shared<tessaly::AppDelegate>());
}
