/*
 * Holds the current controller in one file-local pointer: it is set as a controller's view loads,
 * and it is cleared on reset or when that same controller is destroyed.
 */
#include "Screens/MainViewController.h"

namespace tessaly {

namespace {

MainViewController* current = nullptr;

} // namespace

MainViewController::~MainViewController() {
    if (current == this) current = nullptr;
}

void MainViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    current = this;
}

MainViewController* currentViewController() {
    return current;
}

void resetCurrentViewController() {
    current = nullptr;
}

} // namespace tessaly
