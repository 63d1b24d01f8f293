/*
 * Sets the main screen to the given size and scale, then hands each scripted input straight to the
 * shared application, stamped with the current uptime, so one call makes one delivered event.
 */
#include "ui/HeadlessBackend.h"

#include "ui/Screen.h"
#include "ui/ScrollWheel.h"
#include "ui/Time.h"

namespace ui {

HeadlessBackend::HeadlessBackend(Size size, double scale) : size_(size), scale_(scale) {
    // Done at construction so that Screen::main() already reports this size and scale before views
    // lay out or Image::named picks an asset.
    Screen::main().configure(size, scale);
}

void HeadlessBackend::touches(const std::vector<TouchChange>& changes) {
    Application::shared().deliverTouches(changes, uptime());
}

void HeadlessBackend::keyDown(int keyCode, const std::string& characters) {
    Application::shared().deliverPress({PressPhase::began, keyCode, characters, uptime()});
}

void HeadlessBackend::keyUp(int keyCode, const std::string& characters) {
    Application::shared().deliverPress({PressPhase::ended, keyCode, characters, uptime()});
}

void HeadlessBackend::scrollWheel(Point location, Point delta) {
    Application::shared().deliverScrollWheel({location, delta, uptime()});
}

void HeadlessBackend::dropFile(const std::string& path) {
    Application::shared().deliverOpenFile(path);
}

} // namespace ui
