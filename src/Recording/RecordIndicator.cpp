/*
 * A round control blinks while a take records and reacts when pressed. startBlinking enables it
 * and runs a repeating, autoreversing keyframe loop built by addBlinkKeyframes. stopBlinking
 * disables it and fades it to transparent. While it is disabled, pointInside refuses every touch.
 * On press or release, setHighlighted freezes the blink at its on-screen color and animates the
 * pressed or rest look. After a release animation that finishes, it restarts the blink if
 * isBlinking is still set.
 */
#include "Recording/RecordIndicator.h"

#include "Screens/Utilities/ViewUtilities.h"

#include "ui/KeyframeAnimation.h"

namespace tessaly {

namespace {

constexpr double touchMargin = 15;
constexpr double blinkDuration = 0.9;
constexpr double dimmedScale = 0.98;
constexpr double pressedScale = 0.9;
constexpr double pressedBrightness = 0.6;
constexpr double feedbackDuration = 0.2;
constexpr double stopFadeDuration = 0.2;
// These options let touches continue and start each animation from what is on screen, so press
// feedback can cut into a blink midway.
const auto feedbackOptions = ui::allowUserInteraction | ui::beginFromCurrentState;

void runBlinkAnimation(const std::shared_ptr<RecordIndicatorView>& indicator) {
    // Each 0.9-second cycle plays forward and then back, so the indicator keeps fading in and out
    // until its animations are removed.
    ui::animateKeyframes(indicator, blinkDuration, 0,
                         ui::keyframeRepeat | ui::keyframeAutoreverse | ui::allowUserInteraction |
                             ui::beginFromCurrentState,
                         [&] { indicator->addBlinkKeyframes(); });
}

} // namespace

RecordIndicatorView::RecordIndicatorView(ui::Rect frame)
    : ui::Control(frame), color(ui::Color::systemPink()) {
    // Half the width as the corner radius makes a square frame a circle.
    tessaly::setCornerRadius(*this, frame.width() / 2);
    setBackgroundColor(color.withAlpha(0));
    setEnabled(false);
}

void RecordIndicatorView::addBlinkKeyframes() {
    // Over the first 30% of the cycle the indicator goes transparent and shrinks to 0.98. From 60%
    // to 90% it takes its full color and normal size.
    ui::addKeyframe(0, 0.3, [this] {
        setBackgroundColor(color.withAlpha(0));
        setTransform(ui::AffineTransform::scale(dimmedScale, dimmedScale));
    });
    ui::addKeyframe(0.6, 0.3, [this] {
        setBackgroundColor(color);
        setTransform(ui::AffineTransform::identity());
    });
}

void RecordIndicatorView::clearColor() {
    setBackgroundColor(color.withAlpha(0));
}

void RecordIndicatorView::removeAllLayerAnimations() {
    ui::removeKeyframeAnimations(*this);
    removeAllAnimations();
}

void RecordIndicatorView::startBlinking() {
    isBlinking = true;
    setEnabled(true);
    // Clearing first keeps a restart from stacking a second blink loop on the first.
    removeAllLayerAnimations();
    // When sharedAs yields null, the state still changes but no blink runs.
    if (auto self = sharedAs<RecordIndicatorView>()) runBlinkAnimation(self);
}

void RecordIndicatorView::stopBlinking() {
    isBlinking = false;
    setEnabled(false);
    removeAllLayerAnimations();
    ui::View::animate(stopFadeDuration, 0, feedbackOptions, [this] { clearColor(); });
}

bool RecordIndicatorView::pointInside(ui::Point p, const ui::Event*) const {
    // At rest it lets touches through to the keys beneath it.
    if (!isEnabled()) return false;
    // Touches count up to 15 points beyond each edge, e.g. a 30-point indicator takes touches in a
    // 60-point square.
    return bounds().insetBy(-touchMargin, -touchMargin).contains(p);
}

void RecordIndicatorView::setHighlighted(bool highlighted) {
    // This is computed before the base call updates the highlight state; a repeated call with the
    // same value stops after that call.
    bool changed = highlighted != isHighlighted();
    ui::Control::setHighlighted(highlighted);
    if (!changed) return;
    // Stop the blink where it is: what is shown becomes the model.
    ui::Color shown = presentationBackgroundColor();
    removeAllLayerAnimations();
    ui::View::performWithoutAnimation([&] { setBackgroundColor(shown); });
    if (highlighted) {
        // The pressed look shrinks the indicator to 0.9 and darkens its color to 0.6 of its
        // brightness.
        ui::View::animate(feedbackDuration, 0, feedbackOptions, [this] {
            setTransform(ui::AffineTransform::scale(pressedScale, pressedScale));
            setBackgroundColor(multipliedBrightness(color, pressedBrightness));
        });
        return;
    }
    // A weak pointer keeps the completion from holding the indicator alive.
    std::weak_ptr<RecordIndicatorView> weak = sharedAs<RecordIndicatorView>();
    ui::View::animate(
        feedbackDuration, 0, feedbackOptions,
        [this] {
            setTransform(ui::AffineTransform::identity());
            setBackgroundColor(color.withAlpha(0));
        },
        [weak](bool finished) {
            // A record stop that came meanwhile cut this short and left the indicator at rest.
            auto self = weak.lock();
            // The blink restarts only when the release animation ran to its end and recording is
            // still marked as on.
            if (self && finished && self->isBlinking) self->startBlinking();
        });
}

} // namespace tessaly
