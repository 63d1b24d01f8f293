// The controller keeps the system gestures of the screen edges deferred while the keyboard is in
// use, so a glissando to the edge does not pull in the system's panels.
#include "Screens/App/ViewController.h"

#include "Keyboard/MainView.h"
#include "Keyboard/Scrollbar.h"
#include "Sound/Sampler/Sampler.h"
#include "Sound/Settings.h"

#include "foundation/Timer.h"
#include "ui/Time.h"

#include <algorithm>

namespace tessaly {

namespace {

// Every 0.2 s the repeating timer asks the system to read the deferred edges again, so the set
// below follows the keyboard going idle or into use within a fifth of a second.
constexpr double screenEdgesTimerInterval = 0.2;
constexpr double keyboardInUseSeconds = 1.2;

} // namespace

void ViewController::startScreenEdgesTimer() {
    // The timer starts only while the setting asks for deferral, and only once: a timer already
    // running is kept.
    if (!Settings::deferSystemGestures() || updateOfScreenEdgesTimer) return;
    std::weak_ptr<ViewController> weak = sharedAs<ViewController>();
    updateOfScreenEdgesTimer =
        foundation::Timer::scheduledTimer(screenEdgesTimerInterval, true, [weak](foundation::Timer&) {
            if (auto self = weak.lock()) self->setNeedsUpdateOfScreenEdgesDeferringSystemGestures();
        });
}

void ViewController::stopScreenEdgesTimer() {
    if (updateOfScreenEdgesTimer) updateOfScreenEdgesTimer->invalidate();
    updateOfScreenEdgesTimer = nullptr;
}

// Deferral off, portrait, or no keyboard yet leaves only the left edge. Otherwise the bottom joins
// while the keyboard is in use, and the top whenever the scrollbar is in a view. For example, in
// landscape with the scrollbar shown, a touch 0.5 s ago gives top, left and bottom, while a touch
// 2 s ago with nothing sounding gives top and left.
std::set<ScreenEdge> ViewController::preferredScreenEdges() const {
    if (!Settings::deferSystemGestures() || !Settings::isLandscape() || !MainView::shared())
        return {ScreenEdge::left};
    auto& played = Sampler::shared().currentlyPlayedNote;
    // Any note still sounding counts as use even after the last touch is old, whatever holds it.
    bool sounding = std::find(played.begin(), played.end(), true) != played.end();
    bool inUse = ui::absoluteTime() - MainView::shared()->lastTouchTime < keyboardInUseSeconds || sounding;
    bool scrollbarShown = scrollbar && scrollbar->superview();
    if (inUse)
        return scrollbarShown ? std::set{ScreenEdge::top, ScreenEdge::left, ScreenEdge::bottom}
                              : std::set{ScreenEdge::left, ScreenEdge::bottom};
    return scrollbarShown ? std::set{ScreenEdge::top, ScreenEdge::left} : std::set{ScreenEdge::left};
}

} // namespace tessaly
