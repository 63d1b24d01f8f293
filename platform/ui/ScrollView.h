#pragma once

#include "ui/PanGestureRecognizer.h"
#include "ui/ScrollMotion.h"
#include "ui/View.h"

#include <memory>

namespace ui {

class DisplayLink;
class ScrollIndicators;
class ScrollView;

// Told what a scroll view's content does. Velocities are in points per second of the content
// offset (positive y: the content moves up, showing what lies below).
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    // Every change of the content offset: by a finger, a wheel, a deceleration, or by code.
    virtual void scrollViewDidScroll(ScrollView& scrollView) {}
    virtual void scrollViewWillBeginDragging(ScrollView& scrollView) {}
    // The finger lifted (or a wheel scroll went quiet). `targetContentOffset` is where the content
    // will come to rest; changed here, the content glides there instead.
    virtual void scrollViewWillEndDragging(ScrollView& scrollView, Point velocity,
                                           Point& targetContentOffset) {}
    virtual void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) {}
    // The motion that followed a drag came to rest (not called when there was none).
    virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) {}
    // An animated setContentOffset arrived.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) {}
};

// A view whose content (its subviews) is larger than itself and moves under it: its bounds'
// origin is the content offset. A finger scrolls it once it has moved 10 points along an axis the
// content can scroll (and then cancels the touches of the views under it: a button dragged on
// does not fire), the wheel and a touchpad's two-finger scroll move it under the pointer, and a
// fling decelerates, bouncing back from the edges. Clips to its bounds.
class ScrollView : public View {
public:
    // How much of its speed decelerating content keeps every millisecond.
    static constexpr double decelerationRateNormal = 0.998;
    static constexpr double decelerationRateFast = 0.99;
    // Seconds an animated setContentOffset takes.
    static constexpr double scrollAnimationDuration = 0.3;
    // Seconds without wheel input after which a wheel scroll counts as ended.
    static constexpr double wheelQuietTime = 0.2;

    explicit ScrollView(Rect frame = {});
    ~ScrollView() override;

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    // Anywhere, not limited to the content; stops a deceleration or scrolling animation.
    void setContentOffset(Point offset);
    // Animated: glides there in scrollAnimationDuration, telling didScroll on the way.
    void setContentOffset(Point offset, bool animated);
    // Room around the content: the offsets the content rests at run from -top/-left to
    // contentSize + bottom/right - the bounds' size.
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const EdgeInsets& insets);
    EdgeInsets scrollIndicatorInsets() const { return scrollIndicatorInsets_; }
    void setScrollIndicatorInsets(const EdgeInsets& insets);
    // The range of resting offsets (the maximum is never below the minimum).
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    // Content dragged beyond its edge follows with a rubber band and springs back; a fling runs on
    // past the edge and comes back. Along an axis whose content fits, only with alwaysBounce.
    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool on);
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool on);
    double decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(double rate) { decelerationRate_ = rate; }

    // Whether a finger (or a wheel scroll) is moving the content now.
    bool isDragging() const { return dragging_; }
    // Whether the content moves on after a drag.
    bool isDecelerating() const { return decelerating_; }
    // Shows the indicators of the axes that scroll for a moment.
    void flashScrollIndicators();

    const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
    // Held weakly.
    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ScrollViewDelegate>& delegate) { delegate_ = delegate; }

    // Whether the content can move along each axis: it is larger than the room it has, or
    // always bounces that way.
    bool scrollsVertically() const;
    bool scrollsHorizontally() const;

    void scrollWheel(const ScrollWheel& wheel) override;
    void layoutSubviews() override;

protected:
    // Where content released with `velocity` is to come to rest, given where it would
    // (`proposed`); asked before the delegate. A collection view asks its layout.
    virtual Point targetContentOffset(Point proposed, Point velocity) { return proposed; }
    // A finger or a wheel starts moving the content (before the delegate hears of it).
    virtual void dragWillBegin() {}

private:
    class Pan;
    friend class Pan;

    // Moves the content without stopping what moves it; the view lays out (a subclass places its
    // content) before the next frame.
    void moveContent(Point offset);
    void handlePan(PanGestureRecognizer& pan);
    // The finger lifted or the wheel went quiet: decide where the content comes to rest.
    void release(Point velocity, bool glides);
    void stopMotion();
    bool isMoving() const;
    void startFrames();
    void tick(double now);
    void finishMotion();
    void wheelWentQuiet(unsigned session);
    bool fits(double content, double room) const { return content <= room; }

    Size contentSize_;
    EdgeInsets contentInset_;
    EdgeInsets scrollIndicatorInsets_;
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    double decelerationRate_ = decelerationRateNormal;

    bool dragging_ = false;
    bool decelerating_ = false;
    // Where the content would be, without the rubber band, when the touches came down.
    Point dragOrigin_;
    ScrollAxisMotion motionX_, motionY_;
    // An animated setContentOffset: from, to, and when it started.
    bool animating_ = false;
    Point animationFrom_, animationTo_;
    double animationStart_ = 0;
    double lastTick_ = 0;
    // The wheel scroll under way: when and where it started, when it was last turned.
    unsigned wheelSession_ = 0;
    bool wheeling_ = false;
    double wheelStart_ = 0, wheelLast_ = 0;
    Point wheelFrom_;

    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<const int> panToken_ = std::make_shared<const int>(0);
    std::shared_ptr<DisplayLink> link_;
    std::unique_ptr<ScrollIndicators> indicators_;
    std::weak_ptr<ScrollViewDelegate> delegate_;
};

} // namespace ui
