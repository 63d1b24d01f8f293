#pragma once

#include "ui/Color.h"
#include "ui/Control.h"

namespace tessaly {

// The small round control in a top corner of the keyboard screen that blinks while a take is
// being recorded; a tap on it stops the recording. At rest it is transparent and disabled.
class RecordIndicatorView : public ui::Control {
public:
    explicit RecordIndicatorView(ui::Rect frame);

    bool isBlinking = false;
    const ui::Color color;

    // The two keyframes of one blink cycle; call inside a keyframe animation of the indicator.
    void addBlinkKeyframes();
    void clearColor();
    // Blinking runs from the start of a take to its stop, which fades the indicator back to rest.
    void startBlinking();
    void stopBlinking();
    // Stops every running animation of the indicator, plain and keyframe.
    void removeAllLayerAnimations();

    bool pointInside(ui::Point p, const ui::Event* event) const override;
    void setHighlighted(bool highlighted) override;
};

} // namespace tessaly
