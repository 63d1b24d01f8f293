/*
 * Views keep center, bounds and transform as the model, and derive frame, coordinate conversion
 * and hit testing from them through localToSuper. Animatable setters call propertyWillChange
 * before storing, so the Animator can record the start value. Visible changes end in markDirty,
 * which asks the application for a frame. Subviews are held by shared_ptr in back-to-front order,
 * with a raw superview pointer back to the parent; insertAt and removeFromSuperview send will/did
 * notifications for the superview and the window around each move. Layout is deferred:
 * setNeedsLayout flags the view and its ancestors, and layoutIfNeeded walks down from the top
 * doing pending work. animate and animateSpring run changes inside an Animator transaction, and
 * the presentation accessors interpolate from each recorded start to the model value.
 */
#include "ui/View.h"

#include "ui/Animator.h"
#include "ui/Application.h"
#include "ui/GestureRecognizer.h"
#include "ui/Time.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <algorithm>
#include <atomic>

namespace ui {

namespace {

// Maps a view's bounds coordinates into its superview's.
AffineTransform localToSuper(const Rect& bounds, Point center, const AffineTransform& t) {
    // With an identity transform the map is a translation from the bounds centre to the centre.
    // For bounds (0, 0, 100, 50) and centre (200, 100), the bounds centre is (50, 25) and the
    // offset is (150, 75), so the local origin lands at (150, 75).
    Point bc{bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2};
    if (t.isIdentity()) return AffineTransform::translation(center.x - bc.x, center.y - bc.y);
    // Otherwise the bounds centre is moved to the origin, the transform is applied about it, and
    // the result is moved to the centre.
    return AffineTransform::translation(-bc.x, -bc.y)
        .concatenating(t)
        .concatenating(AffineTransform::translation(center.x, center.y));
}

} // namespace

namespace {

// Content versions are unique across all views, so that a view made where another one was in
// memory is never taken for it by what the renderer keeps.
unsigned newContentVersion() {
    // Atomic so numbers stay unique when views are made on more than one thread.
    static std::atomic<unsigned> last{0};
    return ++last;
}

} // namespace

View::View(Rect frame) : contentVersion_(newContentVersion()) {
    // Set directly: a view made inside an animation block starts where it is put.
    bounds_ = {0, 0, frame.size.width, frame.size.height};
    center_ = {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
}

View::~View() {
    // The Animator is only told about views that still have animations.
    if (!animations_.empty()) Animator::shared().viewDestroyed(*this);
    // Subviews and recognizers may live on through other owners, so their back pointers are
    // cleared rather than left pointing at this view.
    for (auto& sub : subviews_)
        sub->superview_ = nullptr;
    for (auto& recognizer : gestureRecognizers_)
        recognizer->view_ = nullptr;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    // Adding a recognizer to the view it is already on does nothing.
    if (!recognizer || recognizer->view_ == this) return;
    auto keep = recognizer; // the old view may hold the last reference
    // A recognizer moving from another view is removed there first, and restarted, before it is
    // attached here.
    if (recognizer->view_) recognizer->view_->removeGestureRecognizer(recognizer.get());
    recognizer->restart();
    recognizer->view_ = this;
    gestureRecognizers_.push_back(recognizer);
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    auto it = std::find_if(gestureRecognizers_.begin(), gestureRecognizers_.end(),
                           [recognizer](auto& r) { return r.get() == recognizer; });
    // A recognizer not on this view is ignored.
    if (it == gestureRecognizers_.end()) return;
    (*it)->view_ = nullptr;
    (*it)->restart();
    gestureRecognizers_.erase(it);
}

// The bounds rectangle mapped into the superview, so the frame reflects centre, size and transform
// together.
Rect View::frame() const {
    Rect local{bounds_.origin, bounds_.size};
    return localToSuper(bounds_, center_, transform_).apply(local);
}

// The frame is applied as a centre plus a bounds size; the bounds origin is kept. A frame of (10,
// 20, 100, 50) gives centre (60, 45) and size 100 × 50.
void View::setFrame(const Rect& frame) {
    setCenter({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
    if (frame.size != bounds_.size) setBounds({bounds_.origin, frame.size});
}

void View::setBounds(const Rect& bounds) {
    if (bounds == bounds_) return;
    propertyWillChange(AnimatableProperty::bounds);
    Size old = bounds_.size;
    bounds_ = bounds;
    markDirty();
    // A change of origin alone neither relayouts nor resizes subviews; a size change does both,
    // using the old size.
    if (old == bounds.size) return;
    setNeedsLayout();
    boundsSizeChanged(old);
    if (autoresizesSubviews_) autoresizeSubviews(old);
}

void View::setCenter(Point center) {
    if (center == center_) return;
    propertyWillChange(AnimatableProperty::center);
    center_ = center;
    markDirty();
}

void View::setTransform(const AffineTransform& t) {
    if (t == transform_) return;
    propertyWillChange(AnimatableProperty::transform);
    transform_ = t;
    markDirty();
}

void View::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    markDirty();
}

void View::setAlpha(double alpha) {
    // Clamped before the comparison, so setting 1.5 on a view at 1 is no change.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == alpha_) return;
    propertyWillChange(AnimatableProperty::alpha);
    alpha_ = alpha;
    markDirty();
}

void View::setBackgroundColor(const Color& color) {
    if (color == backgroundColor_) return;
    propertyWillChange(AnimatableProperty::backgroundColor);
    backgroundColor_ = color;
    markDirty();
}

// Not animatable: stored and redrawn with no propertyWillChange and no equality check.
void View::setClipsToBounds(bool clips) {
    clipsToBounds_ = clips;
    markDirty();
}

void View::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    markDirty();
}

void View::setZPosition(double z) {
    zPosition_ = z;
    markDirty();
}

void View::setShadowColor(const Color& color) {
    shadowColor_ = color;
    markDirty();
}

void View::setShadowOpacity(double opacity) {
    shadowOpacity_ = std::clamp(opacity, 0.0, 1.0);
    markDirty();
}

void View::setShadowOffset(Size offset) {
    shadowOffset_ = offset;
    markDirty();
}

void View::setShadowRadius(double radius) {
    shadowRadius_ = radius;
    markDirty();
}

// ---- hierarchy

void View::addSubview(const std::shared_ptr<View>& view) {
    // Adding a view to itself, or adding null, is ignored; a view that is already a subview just
    // moves to the front.
    if (!view || view.get() == this) return;
    if (view->superview_ == this) {
        bringSubviewToFront(view.get());
        return;
    }
    insertAt(view, subviews_.size());
}

void View::insertSubview(const std::shared_ptr<View>& view, size_t index) {
    if (!view || view.get() == this) return;
    if (view->superview_ == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        subviews_.erase(it);
        // The index is clamped after the erase, so one past the end appends.
        subviews_.insert(subviews_.begin() + long(std::min(index, subviews_.size())), view);
        markDirty();
        return;
    }
    insertAt(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == sibling; });
    if (it == subviews_.end()) return addSubview(view);
    // If the view already sits below the sibling, erasing it shifts the sibling down one. For [A,
    // V, B] with V above B: B is at 2, so index 3; V is at 1, so index 2; after the erase [A, B],
    // V goes in at 2.
    size_t index = size_t(it - subviews_.begin()) + 1;
    if (view->superview_ == this) {
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        if (size_t(own - subviews_.begin()) < index) --index;
    }
    insertSubview(view, index);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == sibling; });
    // A sibling that is not a subview sends the view to the back.
    if (it == subviews_.end()) return insertSubview(view, 0);
    size_t index = size_t(it - subviews_.begin());
    if (view->superview_ == this) {
        auto own = std::find(subviews_.begin(), subviews_.end(), view);
        if (size_t(own - subviews_.begin()) < index) --index;
    }
    insertSubview(view, index);
}

// Both windows are read before the view leaves its old parent, so window notifications go out only
// when the move changes windows, around the detach and the insert.
void View::insertAt(const std::shared_ptr<View>& view, size_t index) {
    Window* oldWindow = view->window();
    Window* newWindow = window();
    view->willMoveToSuperview(this);
    if (oldWindow != newWindow) view->notifyWindowChange(newWindow, false);
    view->detachFromSuperview();
    subviews_.insert(subviews_.begin() + long(std::min(index, subviews_.size())), view);
    view->superview_ = this;
    view->didMoveToSuperview();
    if (oldWindow != newWindow) view->notifyWindowChange(newWindow, true);
    didAddSubview(view.get());
    setNeedsLayout();
    markDirty();
}

// Detaching sends no notifications. The erase comes last because it may drop the parent's
// reference to this view.
void View::detachFromSuperview() {
    if (!superview_) return;
    View* parent = superview_;
    parent->willRemoveSubview(this);
    auto it = std::find_if(parent->subviews_.begin(), parent->subviews_.end(),
                           [&](auto& v) { return v.get() == this; });
    superview_ = nullptr;
    parent->markDirty();
    if (it != parent->subviews_.end()) parent->subviews_.erase(it);
}

void View::removeFromSuperview() {
    if (!superview_) return;
    auto self = sharedView(); // the superview may hold the last reference
    Window* oldWindow = window();
    willMoveToSuperview(nullptr);
    if (oldWindow) notifyWindowChange(nullptr, false);
    detachFromSuperview();
    didMoveToSuperview();
    if (oldWindow) notifyWindowChange(nullptr, true);
}

void View::notifyWindowChange(Window* newWindow, bool did) {
    // Works on a copy of the subviews, so a callback that adds or removes subviews cannot break
    // the loop. Each view is notified before its subviews.
    auto keep = subviews_;
    if (did)
        didMoveToWindow();
    else
        willMoveToWindow(newWindow);
    for (auto& sub : keep)
        sub->notifyWindowChange(newWindow, did);
}

void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == view; });
    if (it == subviews_.end()) return;
    // Rotating moves the view to the end and keeps the order of the others.
    std::rotate(it, it + 1, subviews_.end());
    markDirty();
}

// A view counts as its own descendant.
bool View::isDescendant(const View* ancestor) const {
    for (const View* v = this; v; v = v->superview_)
        if (v == ancestor) return true;
    return false;
}

// Searches this view, then each subview's subtree depth-first from back to front, and returns the
// first match.
View* View::viewWithTag(int tag) {
    if (tag_ == tag) return this;
    for (auto& sub : subviews_)
        if (auto* found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

const View* View::rootView() const {
    const View* v = this;
    while (v->superview_)
        v = v->superview_;
    return v;
}

// Only a tree whose root is a Window has a window; a detached tree gives null.
Window* View::window() const {
    return dynamic_cast<Window*>(const_cast<View*>(rootView()));
}

// The chain goes to the view's controller first, then the superview; only a root Window asks
// windowNextResponder.
Responder* View::nextResponder() const {
    if (viewController_) return viewController_;
    if (superview_) return superview_;
    if (auto* w = dynamic_cast<const Window*>(this)) return w->windowNextResponder();
    return nullptr;
}

// ---- layout

void View::setNeedsLayout() {
    // Only the first request marks the view dirty, but every request flags all ancestors so the
    // walk from the top reaches this view.
    if (!needsLayout_) {
        needsLayout_ = true;
        markDirty();
    }
    for (View* v = superview_; v; v = v->superview_)
        v->layoutPendingBelow_ = true;
}

void View::layoutIfNeeded() {
    // A touch or a frame asks this of the whole window: trees of many views settle in a few steps.
    if (!needsLayout_ && !layoutPendingBelow_) return;
    // Flags are cleared before layoutSubviews runs, so a request made during it is kept for a
    // later pass.
    layoutPendingBelow_ = false;
    if (needsLayout_) {
        needsLayout_ = false;
        if (viewController_) viewController_->viewWillLayoutSubviews();
        layoutSubviews();
        if (viewController_) viewController_->viewDidLayoutSubviews();
    }
    // Iterates a copy, so layout code that adds or removes subviews cannot break the loop.
    auto keep = subviews_;
    for (auto& sub : keep)
        sub->layoutIfNeeded();
}

void View::layoutSubviews() {}

// Keeps the current frame origin and takes the fitted size.
void View::sizeToFit() {
    Size s = sizeThatFits(bounds_.size);
    Rect f = frame();
    setFrame({f.origin, s});
}

void View::autoresizeSubviews(Size oldSize) {
    double dw = bounds_.size.width - oldSize.width;
    double dh = bounds_.size.height - oldSize.height;
    // Shares the change of one axis among its flexible parts (a, b, c: leading margin, size,
    // trailing margin) in proportion to their sizes, or equally when those are all zero.
    auto share = [](double delta, bool flexA, double a, bool flexB, double b, bool flexC, double c,
                    double& outA, double& outB) {
        // Only flexible parts take a share. For dw +40 with a 20-point left margin and a 60-point
        // width both flexible, the sum is 80, so the margin takes 10 and the width 30; the
        // trailing share is left where it falls.
        double sum = (flexA ? a : 0) + (flexB ? b : 0) + (flexC ? c : 0);
        int count = int(flexA) + int(flexB) + int(flexC);
        outA = 0;
        outB = 0;
        if (count == 0) return;
        if (sum > 0) {
            if (flexA) outA = delta * a / sum;
            if (flexB) outB = delta * b / sum;
        } else {
            if (flexA) outA = delta / count;
            if (flexB) outB = delta / count;
        }
    };
    for (auto& sub : subviews_) {
        unsigned m = sub->autoresizingMask_;
        if (m == autoresizingNone) continue;
        Rect f = sub->frame();
        double dLeft, dWidth, dTop, dHeight;
        share(dw, m & flexibleLeftMargin, f.origin.x, m & flexibleWidth, f.size.width,
              m & flexibleRightMargin, oldSize.width - f.origin.x - f.size.width, dLeft, dWidth);
        share(dh, m & flexibleTopMargin, f.origin.y, m & flexibleHeight, f.size.height,
              m & flexibleBottomMargin, oldSize.height - f.origin.y - f.size.height, dTop, dHeight);
        if (dLeft == 0 && dWidth == 0 && dTop == 0 && dHeight == 0) continue;
        // Through centre and bounds, so that a transformed subview keeps its transform's scale.
        Point c = sub->center_;
        // The centre moves by the leading margin's change plus half the width's change, which
        // keeps the trailing edge consistent with the new size.
        sub->setCenter({c.x + dLeft + dWidth / 2, c.y + dTop + dHeight / 2});
        Rect b = sub->bounds_;
        sub->setBounds({b.origin, {b.size.width + dWidth, b.size.height + dHeight}});
    }
}

// ---- drawing

void View::setNeedsDisplay() {
    contentChanged();
}

void View::draw(GraphicsContext&, const Rect&) {}

// A fresh version on every content change marks the view's content as changed for the renderer.
void View::contentChanged() {
    contentVersion_ = newContentVersion();
    markDirty();
}

void View::markDirty() {
    Application::setNeedsFrame();
}

// ---- coordinates

AffineTransform View::toAncestor(const View* ancestor) const {
    // Composes each level's local-to-super map, stopping before the ancestor; a null ancestor goes
    // all the way to the root's coordinates.
    AffineTransform m;
    for (const View* v = this; v && v != ancestor; v = v->superview_)
        m = m.concatenating(localToSuper(v->bounds_, v->center_, v->transform_));
    return m;
}

Point View::convertPoint(Point p, const View* to) const {
    if (to == this) return p;
    if (!to) to = rootView();
    // The point is mapped up to the root, then back down through the inverse of the target's map.
    return to->toAncestor(nullptr).inverted().apply(toAncestor(nullptr).apply(p));
}

Point View::convertPointFrom(Point p, const View* from) const {
    if (!from) from = rootView();
    return from->convertPoint(p, this);
}

Rect View::convertRect(const Rect& r, const View* to) const {
    if (to == this) return r;
    if (!to) to = rootView();
    // The same route as convertPoint, composed into one transform and applied to the rectangle.
    AffineTransform m = toAncestor(nullptr).concatenating(to->toAncestor(nullptr).inverted());
    return m.apply(r);
}

Rect View::convertRectFrom(const Rect& r, const View* from) const {
    if (!from) from = rootView();
    return from->convertRect(r, this);
}

// ---- hit testing

std::shared_ptr<View> View::hitTest(Point p, const Event* event) {
    // Hidden views, views with interaction off and views with alpha below 0.01 are skipped with
    // their whole subtree.
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
    if (interactionBlockedByAnimation()) return nullptr;
    // A point outside the bounds misses the subviews too, even those drawn outside.
    if (!pointInside(p, event)) return nullptr;
    // The front-most subview is tried first; the point is moved into its bounds coordinates
    // through the inverse of its local-to-super map.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View& sub = **it;
        Point q = localToSuper(sub.bounds_, sub.center_, sub.transform_).inverted().apply(p);
        if (auto hit = sub.hitTest(q, event)) return hit;
    }
    return sharedView();
}

bool View::pointInside(Point p, const Event*) const {
    return bounds_.contains(p);
}

bool View::interactionBlockedByAnimation() const {
    double now = Animator::shared().frameTime();
    for (auto& anim : animations_) {
        const auto& t = anim->group->timing;
        // Any unfinished animation without allowUserInteraction blocks hits on this view and its
        // subtree.
        if (!(t.options & allowUserInteraction) && !t.isFinished(now)) return true;
    }
    return false;
}

// ---- animations

void View::propertyWillChange(AnimatableProperty property) {
    Animator::shared().propertyWillChange(*this, property);
}

void View::animate(double duration, double delay, AnimationOptions options,
                   const std::function<void()>& animations, std::function<void(bool)> completion) {
    AnimationTiming timing;
    timing.start = uptime();
    timing.delay = delay;
    timing.duration = duration;
    timing.options = options;
    auto& animator = Animator::shared();
    // With no duration and no delay the changes are made with animation disabled, and an empty
    // transaction with the completion is then begun and committed.
    if (duration <= 0 && delay <= 0) {
        animator.beginDisabled();
        animations();
        animator.endDisabled();
        animator.begin(timing, std::move(completion));
        animator.commit();
    } else {
        animator.begin(timing, std::move(completion));
        animations();
        animator.commit();
    }
    Application::setNeedsFrame();
}

void View::animate(double duration, const std::function<void()>& animations,
                   std::function<void(bool)> completion) {
    animate(duration, 0, animationOptionsNone, animations, std::move(completion));
}

void View::animateSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                         AnimationOptions options, const std::function<void()>& animations,
                         std::function<void(bool)> completion) {
    AnimationTiming timing;
    timing.start = uptime();
    timing.delay = delay;
    timing.duration = duration;
    timing.options = options;
    timing.spring = true;
    // Damping is kept at 0.01 or more.
    timing.dampingRatio = std::max(dampingRatio, 0.01);
    timing.initialVelocity = initialVelocity;
    auto& animator = Animator::shared();
    animator.begin(timing, std::move(completion));
    animations();
    animator.commit();
    Application::setNeedsFrame();
}

void View::performWithoutAnimation(const std::function<void()>& actions) {
    Animator::shared().beginDisabled();
    actions();
    Animator::shared().endDisabled();
}

void View::removeAllAnimations() {
    // Animations are removed from the last one back.
    while (!animations_.empty())
        Animator::shared().removeAnimation(*this, animations_.size() - 1, false);
    markDirty();
}

template <class T> T View::presentation(AnimatableProperty property, const T& model) const {
    for (auto& anim : animations_) {
        if (anim->property != property) continue;
        double k = anim->group->timing.progress(Animator::shared().frameTime());
        if constexpr (std::is_same_v<T, Point>) {
            return anim->fromPoint + (model - anim->fromPoint) * k;
        } else if constexpr (std::is_same_v<T, Rect>) {
            const Rect& f = anim->fromRect;
            return {f.origin.x + (model.origin.x - f.origin.x) * k,
                    f.origin.y + (model.origin.y - f.origin.y) * k,
                    f.size.width + (model.size.width - f.size.width) * k,
                    f.size.height + (model.size.height - f.size.height) * k};
        } else if constexpr (std::is_same_v<T, AffineTransform>) {
            return anim->fromTransform.interpolated(model, k);
        } else if constexpr (std::is_same_v<T, double>) {
            return std::clamp(anim->fromNumber + (model - anim->fromNumber) * k, 0.0, 1.0);
        } else {
            Color c = anim->fromColor.interpolated(model, std::clamp(k, 0.0, 1.0));
            return c;
        }
    }
    return model;
}

// Views with no animations skip the search and return the model value.
Point View::presentationCenter() const {
    return animations_.empty() ? center_ : presentation(AnimatableProperty::center, center_);
}
Rect View::presentationBounds() const {
    return animations_.empty() ? bounds_ : presentation(AnimatableProperty::bounds, bounds_);
}
AffineTransform View::presentationTransform() const {
    return animations_.empty() ? transform_ : presentation(AnimatableProperty::transform, transform_);
}
double View::presentationAlpha() const {
    return animations_.empty() ? alpha_ : presentation(AnimatableProperty::alpha, alpha_);
}
Color View::presentationBackgroundColor() const {
    return animations_.empty() ? backgroundColor_
                               : presentation(AnimatableProperty::backgroundColor, backgroundColor_);
}

} // namespace ui
