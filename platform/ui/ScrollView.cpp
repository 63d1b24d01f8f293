/*
 * Runs a scroll view whose content offset is its bounds' origin, moved by its own pan, by the
 * wheel, or by code. When a finger lifts or a wheel scroll goes quiet, release picks a resting
 * place and starts one ScrollAxisMotion per axis. A display link then calls tick each frame until
 * both axes stop and finishMotion reports the end. The flags dragging_, decelerating_, animating_
 * and wheeling_ are shared by every path, and stopMotion clears the running motion before any new
 * source of movement takes over.
 */
#include "ui/ScrollView.h"

#include "foundation/DispatchQueue.h"
#include "ui/Animator.h"
#include "ui/DisplayLink.h"
#include "ui/PanGestureRecognizer.h"
#include "ui/ScrollIndicators.h"
#include "ui/ScrollWheel.h"
#include "ui/Time.h"

#include <algorithm>
#include <cmath>

namespace ui {

// The scroll view's own pan: it begins only along an axis the content can scroll, and a touch that
// comes down on moving content catches it at once.
class ScrollView::Pan : public PanGestureRecognizer {
public:
    using PanGestureRecognizer::PanGestureRecognizer;

protected:
    // The larger component picks the axis, and a tie counts as vertical: a translation of (3, 3)
    // begins only if the content scrolls vertically.
    bool shouldBegin(Point translation) override {
        auto* scroll = dynamic_cast<ScrollView*>(view());
        if (!scroll || !scroll->scrollEnabled_) return false;
        bool vertical = std::abs(translation.y) >= std::abs(translation.x);
        return vertical ? scroll->scrollsVertically() : scroll->scrollsHorizontally();
    }
    // On decelerating or animating content, a touch begins the pan at once instead of waiting for
    // movement, and handlePan's began case then stops the motion where it is.
    void touchesBegan(const TouchSet& touches, Event* event) override {
        PanGestureRecognizer::touchesBegan(touches, event);
        auto* scroll = dynamic_cast<ScrollView*>(view());
        if (state() == State::possible && scroll && scroll->scrollEnabled_ && scroll->isMoving())
            setState(State::began);
    }
};

ScrollView::ScrollView(Rect frame) : View(frame) {
    setClipsToBounds(true);
    // The static_cast holds because the recognizer created here is a Pan, which is a
    // PanGestureRecognizer.
    pan_ = std::make_shared<Pan>(panToken_, [this](GestureRecognizer& sender) {
        handlePan(static_cast<PanGestureRecognizer&>(sender));
    });
    addGestureRecognizer(pan_);
}

ScrollView::~ScrollView() {
    // The callback holds the view only weakly; invalidating stops the main loop from calling it
    // any further.
    if (link_) link_->invalidate();
}

// ---- geometry

void ScrollView::setContentSize(Size size) {
    // An equal size returns early, so no layout is requested.
    if (size == contentSize_) return;
    contentSize_ = size;
    setNeedsLayout();
}

void ScrollView::setContentInset(const EdgeInsets& insets) {
    contentInset_ = insets;
    setNeedsLayout();
}

void ScrollView::setScrollIndicatorInsets(const EdgeInsets& insets) {
    scrollIndicatorInsets_ = insets;
    setNeedsLayout();
}

void ScrollView::setShowsVerticalScrollIndicator(bool on) {
    showsVertical_ = on;
    setNeedsLayout();
}

void ScrollView::setShowsHorizontalScrollIndicator(bool on) {
    showsHorizontal_ = on;
    setNeedsLayout();
}

void ScrollView::setScrollEnabled(bool enabled) {
    scrollEnabled_ = enabled;
    pan_->setEnabled(enabled);
    // Disabling also ends any deceleration, animation or wheel scroll, and clears dragging_.
    if (enabled) return;
    stopMotion();
    dragging_ = false;
}

Point ScrollView::minimumContentOffset() const {
    return {-contentInset_.left, -contentInset_.top};
}

// Example: content 1000 high, bottom inset 0, bounds 400 high gives a maximum y of 600. Content
// 300 high would give -100, so the max with the minimum keeps the maximum at or above it.
Point ScrollView::maximumContentOffset() const {
    Rect b = bounds();
    Point lo = minimumContentOffset();
    return {std::max(lo.x, contentSize_.width + contentInset_.right - b.width()),
            std::max(lo.y, contentSize_.height + contentInset_.bottom - b.height())};
}

bool ScrollView::scrollsVertically() const {
    // Example: content 300 high with no insets in a 400-point-high view fits, so it scrolls
    // vertically only with alwaysBounceVertical.
    return alwaysBounceVertical_ ||
           !fits(contentSize_.height + contentInset_.top + contentInset_.bottom, bounds().height());
}

bool ScrollView::scrollsHorizontally() const {
    return alwaysBounceHorizontal_ ||
           !fits(contentSize_.width + contentInset_.left + contentInset_.right, bounds().width());
}

void ScrollView::layoutSubviews() {
    View::layoutSubviews();
    if (indicators_) indicators_->update();
}

// ---- moving the content

void ScrollView::setContentOffset(Point offset) {
    // Stopping first keeps the next tick from moving the content away from the given offset.
    stopMotion();
    moveContent(offset);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    if (!animated) return setContentOffset(offset);
    stopMotion();
    // An offset already reached starts no animation, so scrollViewDidEndScrollingAnimation is not
    // called.
    if (offset == contentOffset()) return;
    animating_ = true;
    animationFrom_ = contentOffset();
    animationTo_ = offset;
    animationStart_ = uptime();
    startFrames();
}

void ScrollView::moveContent(Point offset) {
    // Returning on an unchanged offset means scrollViewDidScroll fires only for real moves.
    if (offset == contentOffset()) return;
    Rect b = bounds();
    // A change of place, never animated by an animation block around it.
    performWithoutAnimation([&] { setBounds({offset, b.size}); });
    setNeedsLayout();
    if (indicators_) indicators_->update();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

bool ScrollView::isMoving() const {
    return decelerating_ || animating_ || motionX_.isMoving() || motionY_.isMoving();
}

void ScrollView::stopMotion() {
    animating_ = false;
    decelerating_ = false;
    motionX_.stop();
    motionY_.stop();
    if (link_) link_->setPaused(true);
    if (wheeling_) {
        // A finger or code takes over from the wheel: its scroll ends where it is.
        wheeling_ = false;
        // Bumping the session makes any wheelWentQuiet still scheduled return without acting.
        ++wheelSession_;
        dragging_ = false;
    }
}

void ScrollView::startFrames() {
    if (!link_) {
        std::weak_ptr<View> weak = sharedView();
        // A weak capture, so the link does not keep the view alive.
        link_ = DisplayLink::make([weak](DisplayLink& link) {
            if (auto view = weak.lock()) static_cast<ScrollView&>(*view).tick(link.timestamp());
        });
        link_->addToMainLoop();
    }
    // Resetting lastTick_ keeps the first dt from including the time the link was paused.
    lastTick_ = uptime();
    link_->setPaused(false);
}

void ScrollView::tick(double now) {
    // A timestamp older than the last tick gives dt 0, never a negative step.
    double dt = std::max(0.0, now - lastTick_);
    lastTick_ = now;
    if (animating_) {
        AnimationTiming timing;
        timing.start = animationStart_;
        timing.duration = scrollAnimationDuration;
        double k = timing.progress(now);
        // The offset moves linearly between from and to by the timing's progress k.
        moveContent(animationFrom_ + (animationTo_ - animationFrom_) * k);
        if (timing.isFinished(now)) {
            animating_ = false;
            if (link_) link_->setPaused(true);
            if (auto d = delegate()) d->scrollViewDidEndScrollingAnimation(*this);
        }
        return;
    }
    if (!decelerating_) return;
    // Both axes are stepped; an axis that has already stopped returns at once.
    motionX_.step(dt);
    motionY_.step(dt);
    moveContent({motionX_.position(), motionY_.position()});
    if (!motionX_.isMoving() && !motionY_.isMoving()) finishMotion();
}

void ScrollView::finishMotion() {
    decelerating_ = false;
    if (link_) link_->setPaused(true);
    if (indicators_) indicators_->hideSoon();
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

// ---- the finger

void ScrollView::handlePan(PanGestureRecognizer& pan) {
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    Size room = bounds().size;
    switch (pan.state()) {
    case GestureRecognizer::State::began: {
        stopMotion();
        dragging_ = true;
        // Content caught beyond an edge goes on from the drag that would show it there.
        Point now = contentOffset();
        // Example: room 400, content showing 50 points before lo. rubberBandInverse(-50, 400) =
        // 400 / 0.55 × (1 / 0.875 − 1) ≈ 103.9, so the drag resumes from lo − 103.9 and the first
        // changed frame shows −50 again, with no jump.
        auto unbanded = [](double p, double lo, double hi, double room) {
            if (p < lo) return lo + rubberBandInverse(p - lo, room);
            if (p > hi) return hi + rubberBandInverse(p - hi, room);
            return p;
        };
        Point raw{unbanded(now.x, lo.x, hi.x, room.width), unbanded(now.y, lo.y, hi.y, room.height)};
        // Adding the translation so far makes dragOrigin_ − translation equal raw at this moment.
        dragOrigin_ = raw + pan.translation(this);
        if (!indicators_) indicators_ = std::make_unique<ScrollIndicators>(*this);
        indicators_->show();
        dragWillBegin();
        if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
        break;
    }
    case GestureRecognizer::State::changed: {
        // The finger's translation is subtracted because the content offset moves opposite to the
        // finger.
        Point raw = dragOrigin_ - pan.translation(this);
        auto shown = [this](double p, double lo, double hi, double room) {
            if (p >= lo && p <= hi) return p;
            double edge = p < lo ? lo : hi;
            // Without bounces the offset stops at the edge; with them, an overshoot of −103.9 in
            // 400 points shows about −50.
            return bounces_ ? edge + rubberBand(p - edge, room) : edge;
        };
        Point now = contentOffset();
        moveContent({scrollsHorizontally() ? shown(raw.x, lo.x, hi.x, room.width) : now.x,
                     scrollsVertically() ? shown(raw.y, lo.y, hi.y, room.height) : now.y});
        break;
    }
    case GestureRecognizer::State::ended:
    case GestureRecognizer::State::cancelled: {
        // A cancelled pan releases with no velocity; the finger's velocity is negated to become
        // the offset's velocity.
        Point v = pan.state() == GestureRecognizer::State::ended ? pan.velocity(this) * -1.0 : Point{};
        release(v, true);
        break;
    }
    default:
        break;
    }
}

void ScrollView::release(Point velocity, bool glides) {
    dragging_ = false;
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    Point p = contentOffset();
    bool h = scrollsHorizontally(), v = scrollsVertically();
    if (!h) velocity.x = 0;
    if (!v) velocity.y = 0;
    // Only a gliding release from inside the range projects the decay, and the result is clamped.
    // Example: p 100, velocity 1000, rate 0.998: decay is about 2.002 per second, rest ≈ 100 +
    // 499.5 ≈ 599.5, clamped to hi.
    auto rest = [&](double p, double velocity, double lo, double hi) {
        double at =
            glides && p >= lo && p <= hi ? ScrollAxisMotion::restingPlace(p, velocity, decelerationRate_) : p;
        return std::clamp(at, lo, hi);
    };
    Point proposed{h ? rest(p.x, velocity.x, lo.x, hi.x) : p.x, v ? rest(p.y, velocity.y, lo.y, hi.y) : p.y};
    Point target = targetContentOffset(proposed, velocity);
    auto d = delegate();
    if (d) d->scrollViewWillEndDragging(*this, velocity, target);
    // An axis that does not scroll stays where it is.
    if (!h) target.x = p.x;
    if (!v) target.y = p.y;
    // An unchanged target lets the free motion decelerate and bounce by itself; otherwise the
    // content glides toward the target. A non-scrolling axis gets a range of just p.
    if (target == proposed && glides) {
        motionX_.startFree(p.x, velocity.x, h ? lo.x : p.x, h ? hi.x : p.x, decelerationRate_, bounces_);
        motionY_.startFree(p.y, velocity.y, v ? lo.y : p.y, v ? hi.y : p.y, decelerationRate_, bounces_);
    } else {
        // Where the delegate or a subclass puts the content, within the resting range.
        motionX_.startToward(p.x, h ? std::clamp(target.x, lo.x, hi.x) : p.x, decelerationRate_);
        motionY_.startToward(p.y, v ? std::clamp(target.y, lo.y, hi.y) : p.y, decelerationRate_);
    }
    // Each start calls step(0), which may already have stopped the axis, for example with zero
    // velocity inside the range.
    bool decelerate = motionX_.isMoving() || motionY_.isMoving();
    if (d) d->scrollViewDidEndDragging(*this, decelerate);
    if (decelerate) {
        decelerating_ = true;
        startFrames();
    } else if (indicators_) {
        indicators_->hideSoon();
    }
}

// ---- the wheel

void ScrollView::scrollWheel(const ScrollWheel& wheel) {
    bool h = scrollsHorizontally(), v = scrollsVertically();
    Point delta = wheel.delta;
    // A row that only scrolls sideways takes the plain wheel's turn as sideways.
    if (h && !v && delta.x == 0) delta.x = delta.y;
    // Example: with only horizontal scrolling, a delta of (0, 40) becomes (40, 0).
    if (!h) delta.x = 0;
    if (!v) delta.y = 0;
    if (!scrollEnabled_ || (delta.x == 0 && delta.y == 0)) return View::scrollWheel(wheel);
    if (pan_->state() == GestureRecognizer::State::began ||
        pan_->state() == GestureRecognizer::State::changed)
        return; // a finger holds the content
    // The first event of a wheel scroll starts it the way a drag begins, with indicators shown and
    // the delegate told.
    if (!wheeling_) {
        stopMotion();
        wheeling_ = true;
        dragging_ = true;
        wheelStart_ = wheel.timestamp;
        wheelFrom_ = contentOffset();
        if (!indicators_) indicators_ = std::make_unique<ScrollIndicators>(*this);
        indicators_->show();
        dragWillBegin();
        if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
    }
    wheelLast_ = wheel.timestamp;
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    Point p = contentOffset() + delta;
    // The wheel clamps to the resting range, so it never rubber-bands.
    moveContent({std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)});
    // Every event schedules a check of its own session; only the check from the last event still
    // matches after wheelQuietTime.
    unsigned session = ++wheelSession_;
    std::weak_ptr<View> weak = sharedView();
    foundation::DispatchQueue::main().asyncAfter(wheelQuietTime, [weak, session] {
        if (auto view = weak.lock()) static_cast<ScrollView&>(*view).wheelWentQuiet(session);
    });
}

void ScrollView::wheelWentQuiet(unsigned session) {
    if (!wheeling_ || session != wheelSession_) return;
    wheeling_ = false;
    // The wheel's speed over the whole scroll; its content stops where the wheel left it.
    double seconds = std::max(wheelLast_ - wheelStart_, 1.0 / 60);
    release((contentOffset() - wheelFrom_) * (1.0 / seconds), false);
}

void ScrollView::flashScrollIndicators() {
    // Indicators are created on first use, here as in the drag and wheel paths.
    if (!indicators_) indicators_ = std::make_unique<ScrollIndicators>(*this);
    indicators_->flash();
}

} // namespace ui
