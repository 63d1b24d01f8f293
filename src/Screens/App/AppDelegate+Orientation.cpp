// The delegate tells observers of the window's orientation changes.
#include "Screens/App/AppDelegate.h"

#include "foundation/NotificationCenter.h"

namespace tessaly {

void AppDelegate::willChangeStatusBarOrientation(ui::InterfaceOrientation, double) {
    postStatusBarOrientation(willChangeStatusBarOrientationNotification);
}

void AppDelegate::didChangeStatusBarOrientation(ui::InterfaceOrientation) {
    postStatusBarOrientation(didChangeStatusBarOrientationNotification);
}

// The orientations themselves are not passed on: observers read the layout they get.
void AppDelegate::postStatusBarOrientation(const std::string& name) {
    foundation::NotificationCenter::defaultCenter().post(name, nullptr);
}

} // namespace tessaly
