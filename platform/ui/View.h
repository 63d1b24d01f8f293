#pragma once

#include "ui/AffineTransform.h"
#include "ui/AnimationOptions.h"
#include "ui/AssociatedObjects.h"
#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Responder.h"

#include <functional>
#include <memory>
#include <vector>

namespace ui {

class GestureRecognizer;
class GraphicsContext;
class PropertyAnimation;
class ViewController;
class Window;

// How a view follows the size changes of its superview.
enum AutoresizingMask : unsigned {
    autoresizingNone = 0,
    flexibleLeftMargin = 1,
    flexibleWidth = 2,
    flexibleRightMargin = 4,
    flexibleTopMargin = 8,
    flexibleHeight = 16,
    flexibleBottomMargin = 32,
};

// The properties that animations can carry from one value to another.
enum class AnimatableProperty { center, bounds, transform, alpha, backgroundColor };

// A rectangle of the screen with its own coordinates, drawing and subviews. Views are always
// held by std::shared_ptr (make one with std::make_shared); a superview owns its subviews.
//
// Geometry: `bounds` is the view's own coordinate system, `center` its midpoint in the
// superview's coordinates, and `transform` maps the bounds about that midpoint. `frame` follows
// from the three.
class View : public Responder, public AssociatedObjects {
public:
    explicit View(Rect frame = {});
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry (model values: what was set last, even while an animation shows another one).
    Rect frame() const;
    void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    // Keeps the centre: a new size grows or shrinks the view around its midpoint.
    void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    AffineTransform transform() const { return transform_; }
    void setTransform(const AffineTransform& t);

    // Appearance.
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    Color backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const Color& color);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    double zPosition() const { return zPosition_; }
    void setZPosition(double z);
    Color shadowColor() const { return shadowColor_; }
    void setShadowColor(const Color& color);
    double shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(double opacity);
    Size shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(Size offset);
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double radius);
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }

    // Hierarchy. Subviews are kept back to front.
    View* superview() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, size_t index);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    bool isDescendant(const View* ancestor) const;
    // The first view of this subtree (this view included) with the tag, or null.
    View* viewWithTag(int tag);
    Window* window() const;
    std::shared_ptr<View> sharedView() { return sharedAs<View>(); }

    // Recognizers see the touches of this view and of its subviews beside the views' own
    // handling. A recognizer belongs to one view at a time.
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return gestureRecognizers_;
    }

    // Layout.
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Runs the pending layout of this view and then of its subviews; subtrees with nothing
    // pending are not walked.
    void layoutIfNeeded();
    virtual void layoutSubviews();
    virtual Size sizeThatFits(Size size) const { return bounds_.size; }
    void sizeToFit();

    // Drawing. `draw` paints the view's own content over its background, in bounds coordinates;
    // its result is kept until setNeedsDisplay.
    void setNeedsDisplay();
    virtual void draw(GraphicsContext& context, const Rect& rect);
    // Views that override `draw` say so, so that plain views cost nothing to render.
    virtual bool hasCustomDrawing() const { return false; }
    // The part of the bounds coordinates that `draw` paints (it may reach beyond the bounds).
    virtual Rect contentExtent() const { return bounds_; }
    // Views whose drawing follows from one shared value alone (an image), given the size of
    // their content extent, name that value here, with `variant` for what else changes the
    // drawing; views of equal content then share one raster. Null: the raster is the view's own.
    virtual std::shared_ptr<const void> sharedContent(unsigned& variant) const { return nullptr; }

    // Coordinates.
    Point convertPoint(Point p, const View* to) const;
    Point convertPointFrom(Point p, const View* from) const;
    Rect convertRect(const Rect& r, const View* to) const;
    Rect convertRectFrom(const Rect& r, const View* from) const;

    // Hit testing, in this view's coordinates. Hidden, nearly transparent (alpha < 0.01) and
    // non-interactive views and their subtrees are never hit.
    virtual std::shared_ptr<View> hitTest(Point p, const Event* event);
    virtual bool pointInside(Point p, const Event* event) const;

    // Responder chain: a view controller's root view hands on to its controller.
    Responder* nextResponder() const override;
    ViewController* viewController() const { return viewController_; }

    // Hierarchy notifications.
    virtual void willMoveToSuperview(View* newSuperview) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* newWindow) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* subview) {}
    virtual void willRemoveSubview(View* subview) {}

    // Animations: property changes made inside `animations` take their new model value at once;
    // only what is drawn moves from the old value to the new one. `completion` runs once every
    // change has arrived (true) or was replaced by a later animation (false).
    static void animate(double duration, double delay, AnimationOptions options,
                        const std::function<void()>& animations,
                        std::function<void(bool)> completion = nullptr);
    static void animate(double duration, const std::function<void()>& animations,
                        std::function<void(bool)> completion = nullptr);
    // A damped spring: dampingRatio 1 settles without overshoot, smaller values bounce;
    // initialVelocity is in whole distances per second.
    static void animateSpring(double duration, double delay, double dampingRatio, double initialVelocity,
                              AnimationOptions options, const std::function<void()>& animations,
                              std::function<void(bool)> completion = nullptr);
    // Changes made inside `actions` are applied without animation, even inside an animation block.
    static void performWithoutAnimation(const std::function<void()>& actions);

    // What is on screen now: the model values with running animations applied.
    Point presentationCenter() const;
    Rect presentationBounds() const;
    AffineTransform presentationTransform() const;
    double presentationAlpha() const;
    Color presentationBackgroundColor() const;
    bool hasAnimations() const { return !animations_.empty(); }
    void removeAllAnimations();

    // Renderer bookkeeping: a new value, unique among all views, whenever the view's own drawn
    // content changes.
    unsigned contentVersion() const { return contentVersion_; }

protected:
    // Called by subclasses whose drawn content changed (image, text, state).
    void contentChanged();
    // Called after the bounds size changed, before autoresizing the subviews.
    virtual void boundsSizeChanged(Size oldSize) {}

private:
    friend class PropertyAnimation;
    friend class Animator;
    friend class ViewController;

    void insertAt(const std::shared_ptr<View>& view, size_t index);
    void detachFromSuperview();
    void notifyWindowChange(Window* newWindow, bool did);
    void autoresizeSubviews(Size oldSize);
    void propertyWillChange(AnimatableProperty property);
    void markDirty();
    AffineTransform toAncestor(const View* ancestor) const;
    const View* rootView() const;
    bool interactionBlockedByAnimation() const;
    template <class T> T presentation(AnimatableProperty property, const T& model) const;

    Rect bounds_;
    Point center_;
    AffineTransform transform_;
    double alpha_ = 1;
    bool hidden_ = false;
    int tag_ = 0;
    Color backgroundColor_;
    bool clipsToBounds_ = false;
    double cornerRadius_ = 0;
    double zPosition_ = 0;
    Color shadowColor_ = Color::black();
    double shadowOpacity_ = 0;
    Size shadowOffset_{0, -3};
    double shadowRadius_ = 3;
    bool userInteractionEnabled_ = true;
    unsigned autoresizingMask_ = autoresizingNone;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = true;
    // Some view below needs layout (set on every ancestor of a view that does).
    bool layoutPendingBelow_ = false;
    unsigned contentVersion_ = 0;

    View* superview_ = nullptr;
    ViewController* viewController_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<PropertyAnimation>> animations_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
};

} // namespace ui
