/*
 * Gives a button spring-animated press feedback. Beginning to track a touch springs the push view
 * down to stillScale times pressedScale, and ending or cancelling springs it back to stillScale.
 * The push view is the button itself unless another view was set. Each touch call reaches the
 * toolkit button first and then, when passTouchesThrough is on, the superview as well.
 */
#include "Keyboard/PushableButton.h"

#include "ui/AffineTransform.h"

namespace tessaly {

namespace {

// A new press may interrupt a running spring and start from the current scale, and the button
// keeps taking touches while it animates.
const ui::AnimationOptions springOptions = ui::allowUserInteraction | ui::beginFromCurrentState;

} // namespace

PushableButton::PushableButton(ui::Rect frame) : ui::Button(frame) {
    setAdjustsImageWhenHighlighted(false);
}

std::shared_ptr<ui::View> PushableButton::pushView() {
    return otherPushView_ ? otherPushView_ : sharedView();
}

void PushableButton::setPushView(const std::shared_ptr<ui::View>& view) {
    // Passing the button itself stores null, so the button never holds a shared pointer to itself,
    // which would keep it alive for good.
    otherPushView_ = view.get() == this ? nullptr : view;
}

void PushableButton::showScale(double scale) {
    if (auto view = pushView()) view->setTransform(ui::AffineTransform::scale(scale, scale));
}

void PushableButton::showPressedScale() {
    // With the defaults this is 1 × 0.93 = 0.93, so the view shrinks to 93%.
    showScale(stillScale * pressedScale);
}

void PushableButton::showStillScale() {
    showScale(stillScale);
}

bool PushableButton::beginTracking(ui::Touch& touch, ui::Event* event) {
    ui::View::animateSpring(0.4, 0, 0.75, 0.5, springOptions, [this] { showPressedScale(); });
    return ui::Button::beginTracking(touch, event);
}

void PushableButton::animateRelease() {
    ui::View::animateSpring(0.3, 0, 0.6, 0.5, springOptions, [this] { showStillScale(); });
}

void PushableButton::endTracking(ui::Touch* touch, ui::Event* event) {
    animateRelease();
    ui::Button::endTracking(touch, event);
}

void PushableButton::cancelTracking(ui::Event* event) {
    animateRelease();
    ui::Button::cancelTracking(event);
}

void PushableButton::touchesBegan(const ui::TouchSet& touches, ui::Event* event) {
    auto self = sharedView(); // the handlers may take the button out of its superview
    ui::Button::touchesBegan(touches, event);
    // The superview is read after the toolkit handler runs, so a button that its handlers removed
    // forwards nothing.
    if (passTouchesThrough && superview()) superview()->touchesBegan(touches, event);
}

void PushableButton::touchesMoved(const ui::TouchSet& touches, ui::Event* event) {
    auto self = sharedView();
    ui::Button::touchesMoved(touches, event);
    if (passTouchesThrough && superview()) superview()->touchesMoved(touches, event);
}

void PushableButton::touchesEnded(const ui::TouchSet& touches, ui::Event* event) {
    auto self = sharedView();
    ui::Button::touchesEnded(touches, event);
    if (passTouchesThrough && superview()) superview()->touchesEnded(touches, event);
}

void PushableButton::touchesCancelled(const ui::TouchSet& touches, ui::Event* event) {
    auto self = sharedView();
    ui::Button::touchesCancelled(touches, event);
    if (passTouchesThrough && superview()) superview()->touchesCancelled(touches, event);
}

} // namespace tessaly
