/*
 * Drives touch recognition for gesture recognizers. The application hands each recognizer one
 * event's touches split by phase; handleTouches keeps the ones of the sequence it follows and
 * calls the subclass handlers, which decide through recognize, fail or setState. A file-wide list
 * holds every recognizer following touches now. When one leaves possible for began or ended,
 * setState walks that list to fail rivals that share a touch, and may cancel the touches in their
 * views. Tap and swipe judge a single touch by distance and time from touch-down.
 */
#include "ui/GestureRecognizer.h"

#include "ui/Control.h"
#include "ui/Time.h"
#include "ui/View.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The recognizers following a touch sequence now: the ones a beginning gesture may prevent.
std::vector<GestureRecognizer*>& following() {
    // Holds raw pointers, so the destructor and restart remove their own entry, and handleTouches
    // adds each recognizer at most once.
    static std::vector<GestureRecognizer*> list;
    return list;
}

bool isDown(const Touch& touch) {
    return touch.phase() != TouchPhase::ended && touch.phase() != TouchPhase::cancelled;
}

} // namespace

// ---- base

GestureRecognizer::GestureRecognizer(const std::shared_ptr<const void>& target, Action action) {
    addTarget(target, std::move(action));
}

GestureRecognizer::~GestureRecognizer() {
    std::erase(following(), this);
}

void GestureRecognizer::addTarget(const std::shared_ptr<const void>& target, Action action) {
    // The raw identity is kept beside the weak pointer so removeTarget can still match a target
    // that has already expired.
    targets_.push_back({target, target.get(), std::move(action)});
}

void GestureRecognizer::removeTarget(const void* target) {
    std::erase_if(targets_, [target](const Target& t) { return !target || t.identity == target; });
}

void GestureRecognizer::setEnabled(bool enabled) {
    enabled_ = enabled;
    // Restarting drops the followed touches and returns to possible, so a re-enabled recognizer
    // begins with a fresh sequence.
    if (!enabled) restart();
}

void GestureRecognizer::restart() {
    followed_.clear();
    std::erase(following(), this);
    state_ = State::possible;
    reset();
}

bool GestureRecognizer::isFollowing(const Touch* touch) const {
    return std::any_of(followed_.begin(), followed_.end(),
                       [touch](const std::weak_ptr<Touch>& t) { return t.lock().get() == touch; });
}

TouchSet GestureRecognizer::followedTouches() const {
    TouchSet result;
    for (auto& weak : followed_)
        if (auto t = weak.lock(); t && isDown(*t)) result.push_back(t);
    return result;
}

size_t GestureRecognizer::numberOfTouches() const {
    return followedTouches().size();
}

Point GestureRecognizer::location(const View* view) const {
    auto touches = followedTouches();
    if (touches.empty()) return {};
    Point sum;
    for (auto& t : touches)
        sum = sum + t->location(view);
    // The mean of the locations: touches at (0, 0) and (10, 20) give (5, 10).
    return sum * (1.0 / double(touches.size()));
}

void GestureRecognizer::handleTouches(const TouchSet& began, const TouchSet& moved, const TouchSet& ended,
                                      const TouchSet& cancelled, Event* event) {
    if (!enabled_) return;
    // The first touch-down after the sequence emptied starts a new gesture: the state goes back to
    // possible and the subclass resets.
    if (followed_.empty() && !began.empty()) restart();
    for (auto& t : began)
        followed_.push_back(t);
    if (!followed_.empty() && std::find(following().begin(), following().end(), this) == following().end())
        following().push_back(this);
    // Touches that came down before this recognizer saw them are not part of its sequence.
    auto isFollowed = [this](const std::shared_ptr<Touch>& t) { return isFollowing(t.get()); };
    // The slots are began, moved, ended and cancelled; began needs no filter because those touches
    // were just added to the sequence.
    TouchSet phases[4] = {began, {}, {}, {}};
    for (auto [from, to] : {std::pair{&moved, 1}, {&ended, 2}, {&cancelled, 3}})
        std::copy_if(from->begin(), from->end(), std::back_inserter(phases[to]), isFollowed);
    // Lifted touches leave the sequence before the handlers see them go.
    for (auto* lifted : {&phases[2], &phases[3]})
        for (auto& t : *lifted)
            std::erase_if(followed_, [&](const std::weak_ptr<Touch>& f) { return f.lock() == t; });

    // Set only while the handlers run, so a recognize from inside them lets cancelTouchesInViews
    // reuse this event and take the lifting touches.
    event_ = event;
    lifting_ = phases[2];
    // Checked before each handler because an earlier one may already have failed or ended the
    // gesture: a tap that fails on touch-down never sees the moves of the same event.
    auto watching = [this] {
        return state_ == State::possible || state_ == State::began || state_ == State::changed;
    };
    if (watching() && !phases[0].empty()) touchesBegan(phases[0], event);
    if (watching() && !phases[1].empty()) touchesMoved(phases[1], event);
    if (watching() && !phases[2].empty()) touchesEnded(phases[2], event);
    if (watching() && !phases[3].empty()) touchesCancelled(phases[3], event);
    event_ = nullptr;
    lifting_.clear();

    if (followed_.empty()) {
        std::erase(following(), this);
        // A sequence that ends undecided did not make the gesture.
        if (state_ == State::possible && (!phases[2].empty() || !phases[3].empty())) fail();
    }
}

// The default: a running continuous gesture ends as cancelled, and one still possible fails.
void GestureRecognizer::touchesCancelled(const TouchSet&, Event*) {
    if (state_ == State::began || state_ == State::changed)
        setState(State::cancelled);
    else
        fail();
}

void GestureRecognizer::setState(State state) {
    State old = state_;
    state_ = state;
    if (state == State::failed || state == State::possible) return;
    // Only the first step out of possible prevents rivals and cancels touches; later changed,
    // ended or cancelled states of a continuous gesture just run the actions.
    if (old == State::possible && (state == State::began || state == State::ended)) {
        preventOthers();
        if (cancelsTouchesInView_) cancelTouchesInViews();
    }
    auto list = targets_; // an action may remove targets or the recognizer itself
    // Actions whose target has expired are skipped but stay in the list.
    for (auto& t : list)
        if (t.target.lock()) t.action(*this);
}

void GestureRecognizer::preventOthers() {
    auto others = following(); // failing one changes nothing in the list, but stay safe
    for (GestureRecognizer* other : others) {
        if (other == this || other->state_ != State::possible) continue;
        bool shares = std::any_of(followed_.begin(), followed_.end(), [other](const std::weak_ptr<Touch>& t) {
            auto touch = t.lock();
            return touch && other->isFollowing(touch.get());
        });
        // Both sides must agree: this recognizer's canPrevent and the other's canBePreventedBy.
        if (shares && canPrevent(*other) && other->canBePreventedBy(*this)) other->fail();
    }
}

void GestureRecognizer::cancelTouchesInViews() {
    // The touches that lift in this very event are taken too: their views see them cancelled,
    // not ended.
    TouchSet taken = lifting_;
    for (auto& weak : followed_)
        if (auto t = weak.lock()) taken.push_back(t);
    // Touches already cancelled in their view are dropped, so no view gets a second cancellation.
    std::erase_if(taken, [](auto& t) { return t->isCancelledInView(); });
    if (taken.empty()) return;
    // A gesture recognised between events (a long press) cancels with an event of its own.
    Event own(EventType::touches, uptime());
    Event* event = event_;
    if (!event) {
        for (auto& t : taken)
            own.addTouch(t);
        event = &own;
    }
    // Each view appears once, in the order its first touch comes, so it gets a single
    // touchesCancelled call.
    std::vector<std::shared_ptr<View>> views;
    for (auto& t : taken) {
        t->cancelInView();
        if (auto v = t->view(); v && std::find(views.begin(), views.end(), v) == views.end())
            views.push_back(v);
    }
    for (auto& v : views) {
        // A touch that comes down in the event under way has not reached its view yet: it never will.
        TouchSet set;
        for (auto& t : taken)
            if (t->view() == v && !(event_ && t->phase() == TouchPhase::began)) set.push_back(t);
        if (!set.empty()) v->touchesCancelled(set, event);
    }
}

// ---- tap

TapGestureRecognizer::TapGestureRecognizer() {
    setCancelsTouchesInView(true);
}

TapGestureRecognizer::TapGestureRecognizer(const std::shared_ptr<const void>& target, Action action)
    : GestureRecognizer(target, std::move(action)) {
    setCancelsTouchesInView(true);
}

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, Event*) {
    // The count includes the touch just added, so a second finger anywhere in the sequence fails
    // the tap.
    if (followedTouchCount() > 1) return fail();
    // A tap on an enabled control inside the view is the control's own: a button in a view that
    // takes taps still fires, and the view's tap does not.
    auto* control = dynamic_cast<Control*>(touches.front()->view().get());
    // A control that is the recognizer's own view does not block the tap.
    if (control && control->isEnabled() && control != view()) return fail();
    start_ = touches.front()->windowLocation();
    startTime_ = touches.front()->timestamp();
}

bool TapGestureRecognizer::wandered(const Touch& touch) const {
    Point p = touch.windowLocation();
    // The straight-line distance from touch-down: (0, 0) to (6, 8) is 10, still a tap; to (6, 9)
    // it is over 10 and wanders.
    return std::hypot(p.x - start_.x, p.y - start_.y) > allowableMovement;
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, Event*) {
    if (wandered(*touches.front())) fail();
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, Event*) {
    const Touch& touch = *touches.front();
    // The duration runs from the touch-down timestamp, so lifting after 0.5 s fails even without
    // movement.
    if (wandered(touch) || touch.timestamp() - startTime_ > maximumDuration) return fail();
    recognize();
}

// ---- swipe

void SwipeGestureRecognizer::touchesBegan(const TouchSet& touches, Event*) {
    if (followedTouchCount() > 1) return fail();
    start_ = touches.front()->windowLocation();
    startTime_ = touches.front()->timestamp();
}

void SwipeGestureRecognizer::touchesMoved(const TouchSet& touches, Event*) {
    judge(*touches.front(), false);
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet& touches, Event*) {
    judge(*touches.front(), true);
}

void SwipeGestureRecognizer::judge(const Touch& touch, bool lifted) {
    Point p = touch.windowLocation();
    double dx = p.x - start_.x, dy = p.y - start_.y;
    double along = 0, across = 0;
    // Turns the offset into travel along the direction and drift across it; for left and up,
    // travel is the negated offset.
    switch (direction_) {
    case SwipeDirection::right:
        along = dx, across = dy;
        break;
    case SwipeDirection::left:
        along = -dx, across = dy;
        break;
    case SwipeDirection::up:
        along = -dy, across = dx;
        break;
    case SwipeDirection::down:
        along = dy, across = dx;
        break;
    }
    // A touch that is too late fails before its distance is judged, even if it has gone far
    // enough.
    if (touch.timestamp() - startTime_ > maximumDuration) return fail();
    // Drift may be at most half the travel: moving right from (0, 0) to (40, 15) passes because 15
    // ≤ 20, and (40, 25) does not.
    bool farEnough = along >= minimumDistance && std::abs(across) <= maximumDrift * along;
    if (farEnough) return recognize();
    // A move short of the threshold keeps waiting; only the lift decides that the swipe failed.
    if (lifted) fail();
}

} // namespace ui
