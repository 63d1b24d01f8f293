/*
 * Pan recognizer for the back swipe: it fails at once when the oldest touch starts away from both
 * edges, remembers which edge it started at, and reports each step with x turned toward the
 * middle. Every touch step also wakes the dragging display link handler.
 */
#include "Screens/BackGestureRecognizer.h"

#include "Keyboard/DraggingDisplayLinkHandler.h"
#include "Keyboard/MainView.h"
#include "Keyboard/TouchParams.h"
#include "Keyboard/TouchQueries.h"

#include "ui/Window.h"

namespace tessaly {

namespace {

// The width the edges are measured in: the keyboard's, else the page's own window.
double screenWidth(const ui::View* view) {
    // The edges are measured against the keyboard when it exists, otherwise the window; 0 without
    // either.
    if (auto mainView = MainView::shared()) return mainView->bounds().width();
    return view && view->window() ? view->window()->bounds().width() : 0;
}

} // namespace

void BackGestureRecognizer::touchesBegan(const ui::TouchSet& touches, ui::Event* event) {
    ui::PanGestureRecognizer::touchesBegan(touches, event);
    // Cleared so a new drag never reports the last step of the previous one.
    deltaFromPreviousPoint = {0, 0};
    auto oldest = event ? oldestActiveTouch(*event) : nullptr;
    if (oldest) {
        double x = params(*oldest)->point.x, E = screenWidth(view());
        // Example with width 1000: x 10 starts at the left edge, x 970 (at least 960) at the
        // right, x 500 fails.
        if (x > leftEdgeWidth && x < E - rightEdgeWidth) fail();
        isDraggingFromRightEdge = x >= E - rightEdgeWidth;
    } else {
        isDraggingFromRightEdge = false;
    }
    DraggingDisplayLinkHandler::wake();
}

void BackGestureRecognizer::touchesMoved(const ui::TouchSet& touches, ui::Event* event) {
    ui::PanGestureRecognizer::touchesMoved(touches, event);
    if (auto oldest = event ? oldestActiveTouch(*event) : nullptr) {
        deltaFromPreviousPoint = params(*oldest)->deltaFromPreviousPoint;
        // Moving 8 points left from the right edge gives -8, reported as +8.
        if (isDraggingFromRightEdge) deltaFromPreviousPoint.x = -deltaFromPreviousPoint.x;
    }
    DraggingDisplayLinkHandler::wake();
}

} // namespace tessaly
