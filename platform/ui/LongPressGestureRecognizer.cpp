/*
 * Drives the long press: a first touch records where it landed and arms a main-queue timer tagged
 * with a fresh press number. The timer reaches the recognizer only through a weak reference and
 * begins the gesture if that number is still current. Both reset and each new press bump the
 * number, so older timers do nothing.
 */
#include "ui/LongPressGestureRecognizer.h"

#include "foundation/DispatchQueue.h"

namespace ui {

LongPressGestureRecognizer::LongPressGestureRecognizer() {
    setCancelsTouchesInView(true);
}

LongPressGestureRecognizer::LongPressGestureRecognizer(const std::shared_ptr<const void>& target,
                                                       Action action)
    : GestureRecognizer(target, std::move(action)) {
    setCancelsTouchesInView(true);
}

void LongPressGestureRecognizer::reset() {
    ++press_;
}

void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches, Event*) {
    if (state() != State::possible) return;
    // A second finger fails the press at once, before any timer is armed.
    if (numberOfTouches() > 1) return fail();
    start_ = touches.front()->windowLocation();
    unsigned press = ++press_;
    std::weak_ptr<LongPressGestureRecognizer> weak = weak_from_this();
    foundation::DispatchQueue::main().asyncAfter(minimumPressDuration_, [weak, press] {
        if (auto self = weak.lock()) self->held(press);
    });
}

void LongPressGestureRecognizer::held(unsigned press) {
    // Checked again when the timer fires, because during the wait the touch may have lifted or
    // failed, or the recognizer may have been disabled or detached.
    if (press != press_ || state() != State::possible || numberOfTouches() != 1 || !isEnabled() || !view())
        return;
    setState(State::began);
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches, Event*) {
    if (state() == State::possible) {
        if ((touches.front()->windowLocation() - start_).length() > allowableMovement) fail();
        return;
    }
    setState(State::changed);
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet&, Event*) {
    if (state() == State::began || state() == State::changed) setState(State::ended);
}

} // namespace ui
