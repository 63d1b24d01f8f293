#pragma once

#include "ui/Button.h"

#include <memory>

namespace tessaly {

// The application's button: while a finger holds it, it shrinks with a spring and springs back when
// the finger lifts; the scale is its only press feedback (its image never darkens). It can hand every
// touch on to its superview as well.
class PushableButton : public ui::Button {
public:
    explicit PushableButton(ui::Rect frame = {});

    // The view whose transform shows the press: the button itself unless set otherwise.
    std::shared_ptr<ui::View> pushView();
    void setPushView(const std::shared_ptr<ui::View>& view);

    double stillScale = 1;
    double pressedScale = 0.93;
    // Every touch call the button receives also goes to its superview.
    bool passTouchesThrough = false;

    void showPressedScale();
    void showStillScale();

    bool beginTracking(ui::Touch& touch, ui::Event* event) override;
    void endTracking(ui::Touch* touch, ui::Event* event) override;
    void cancelTracking(ui::Event* event) override;

    void touchesBegan(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, ui::Event* event) override;

private:
    void showScale(double scale);
    void animateRelease();

    // Held only when it is another view; the button never owns itself.
    std::shared_ptr<ui::View> otherPushView_;
};

} // namespace tessaly
