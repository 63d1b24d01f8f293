/*
 * Builds the switch from a track view under a thumb view, neither taking touches, so the control
 * tracks them itself; show keeps both in step with a value, at once or with a spring glide. A
 * touch drags the thumb, between its two resting frames, once it has moved sideways past the
 * threshold, and the track's tint follows the half the thumb is in. On release a drag settles on
 * that half and a tap flips the value; valueChanged goes out only when the value differs.
 */
#include "ui/Switch.h"

#include "ui/Touch.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Between the thumb and the track's edge.
constexpr double inset = 2;
// Sideways travel after which a touch drags the thumb instead of tapping.
constexpr double dragThreshold = 4;
constexpr double glideDuration = 0.3, glideDamping = 0.9;

} // namespace

Switch::Switch(Rect frame) : Control({frame.origin, {width, height}}) {
    track_ = std::make_shared<View>(bounds());
    track_->setCornerRadius(height / 2);
    track_->setUserInteractionEnabled(false);
    track_->setAutoresizingMask(flexibleWidth | flexibleHeight);
    thumb_ = std::make_shared<View>(thumbFrame(false));
    thumb_->setBackgroundColor(Color::whiteColor());
    thumb_->setCornerRadius(thumbFrame(false).height() / 2);
    thumb_->setUserInteractionEnabled(false);
    thumb_->setShadowColor(Color::black());
    thumb_->setShadowOpacity(0.2);
    thumb_->setShadowOffset({0, 2});
    thumb_->setShadowRadius(2);
    addSubview(track_);
    addSubview(thumb_);
    show(false, false);
}

Rect Switch::thumbFrame(bool on) const {
    Rect b = bounds();
    double d = b.height() - 2 * inset;
    // The thumb is a square of the track's height less both insets: with 51 × 31 bounds it is 27
    // across, at x 2 when off and 51 − 2 − 27 = 22 when on.
    return {on ? b.maxX() - inset - d : b.minX() + inset, b.minY() + inset, d, d};
}

void Switch::layoutSubviews() {
    Control::layoutSubviews();
    // While a finger holds the thumb, a layout must not snap it back to its resting end.
    if (!isTracking()) show(on_, false);
}

void Switch::setOn(bool on, bool animated) {
    on_ = on;
    show(on, animated);
}

void Switch::setOnTintColor(const Color& color) {
    onTint_ = color;
    show(on_, false);
}

void Switch::setOffTintColor(const Color& color) {
    offTint_ = color;
    show(on_, false);
}

void Switch::show(bool on, bool animated) {
    auto apply = [this, on] {
        thumb_->setFrame(thumbFrame(on));
        track_->setBackgroundColor(on ? onTint_ : offTint_);
    };
    if (animated)
        View::animateSpring(glideDuration, 0, glideDamping, 0, allowUserInteraction | beginFromCurrentState,
                            apply);
    else
        View::performWithoutAnimation(apply);
}

bool Switch::thumbPastMiddle() const {
    return thumb_->center().x > bounds().midX();
}

bool Switch::beginTracking(Touch& touch, Event*) {
    dragged_ = false;
    touchStartX_ = touch.location(this).x;
    thumbStartX_ = thumb_->frame().minX();
    return true;
}

bool Switch::continueTracking(Touch& touch, Event*) {
    double dx = touch.location(this).x - touchStartX_;
    // Jitter within the threshold leaves the thumb still, so a tap stays a tap; once past it,
    // dragged_ stays set for the rest of the touch.
    if (!dragged_ && std::abs(dx) <= dragThreshold) return true;
    bool wasPast = thumbPastMiddle();
    dragged_ = true;
    Rect off = thumbFrame(false), on = thumbFrame(true);
    View::performWithoutAnimation([&] {
        thumb_->setFrame(
            {std::clamp(thumbStartX_ + dx, off.minX(), on.minX()), off.minY(), off.width(), off.height()});
    });
    // The track takes the tint of the side the thumb would land on.
    if (thumbPastMiddle() != wasPast)
        View::animate(0.15, 0, allowUserInteraction | beginFromCurrentState,
                      [&] { track_->setBackgroundColor(thumbPastMiddle() ? onTint_ : offTint_); });
    return true;
}

void Switch::endTracking(Touch* touch, Event* event) {
    // A tap flips the value only if the finger lifted inside the control.
    bool on = dragged_ ? thumbPastMiddle() : (isTouchInside() ? !on_ : on_);
    bool changed = on != on_;
    setOn(on, true);
    if (changed) sendActionsForControlEvents(valueChanged, event);
}

void Switch::cancelTracking(Event*) {
    // Glides back to the value kept; nothing is sent.
    show(on_, true);
}

} // namespace ui
