#pragma once

#include "ui/PanGestureRecognizer.h"

namespace tessaly {

// The back swipe of the full-screen pages: a pan that may only start within 25 points of the left
// edge of the keyboard or within 40 points of its right edge, and that no other gesture (a page's
// scrolling list) can keep from starting.
class BackGestureRecognizer : public ui::PanGestureRecognizer {
public:
    static constexpr double leftEdgeWidth = 25;
    static constexpr double rightEdgeWidth = 40;

    using ui::PanGestureRecognizer::PanGestureRecognizer;

    // The finger's last step, x turned so that positive is always towards the middle of the screen.
    ui::Point deltaFromPreviousPoint;
    bool isDraggingFromRightEdge = false;

    bool canBePreventedBy(const ui::GestureRecognizer&) const override { return false; }

protected:
    void touchesBegan(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, ui::Event* event) override;
};

} // namespace tessaly
