#pragma once

#include "Keyboard/PushableButton.h"

#include "foundation/NotificationCenter.h"
#include "ui/View.h"

#include <memory>
#include <vector>

namespace tessaly {

// The drag handle of the side panel: its image sits at its right edge and is not clipped, so
// widening or narrowing the handle slides the image out or in.
class MenuHandleButton : public PushableButton {
public:
    using PushableButton::PushableButton;
    void layoutSubviews() override;
};

// A full-height panel at the left edge of the keyboard screen, hidden to the left with only a drag
// handle showing, which the user pulls out with a finger, flings open or shut, or opens with a tap
// on the handle. It never steals a touch meant for the keyboard: within a second of a key press, a
// touch on the handle also goes to the view under it (the keyboard, the scrollbar), and only a
// longer sideways travel drags the panel. While it is out, the dimming overlay lies below it.
//
// Its position is its frame's x: 0 fully open, -width fully closed.
class BaseMenuView : public ui::View {
public:
    static constexpr double closedHandleWidth = 26;
    static constexpr double peekHandleWidth = 60;
    static constexpr double contentEnableDelay = 0.13;
    static constexpr double springDuration = 0.4;
    static constexpr double transferWindow = 1.0; // s after a key press: touches also reach the keyboard
    static constexpr double tapOpensAfter = 2.0;  // s after a key press: a slow release opens
    static constexpr double peekAfter = 0.2;      // s after a key press: a closing release peeks
    static constexpr double flingSpeed = 200;     // points per second

    explicit BaseMenuView(ui::Rect frame);
    ~BaseMenuView() override;

    std::shared_ptr<MenuHandleButton> dragView;
    std::shared_ptr<ui::Touch> activeTouch;
    bool isDragging = false;
    bool transferTouchToSuperview = false;
    double dragViewWidth = closedHandleWidth;
    bool isContentEnabled = false;

    // Places the handle in the lower, white-key part of the bottom keyboard row (or under the
    // notch); nothing while there is no keyboard.
    virtual void updateLayout();
    // Makes the overlay below the panel when its superview has none, and sets its alpha from the
    // panel's position.
    virtual void addDarknessView();
    // Slides the panel shut. Animated, the overlay fades out and goes; without animation it stays,
    // for the page that the panel opens to take over.
    virtual void close(bool animated);
    void open();
    // Widens the handle for a moment: a hint that it is there.
    void peek();
    // Once per touch, when a drag of the panel starts.
    virtual void didStartDragging() {}
    void didTapOnDarkness();

    bool pointInside(ui::Point p, const ui::Event* event) const override;
    void touchesBegan(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, ui::Event* event) override;

protected:
    // Every control directly in the panel (its rows and the handle) takes touches only while the
    // content is enabled.
    void applyContentEnabled();

private:
    using Handover = void (ui::View::*)(const ui::TouchSet&, ui::Event*);
    // Sends the phase to the view under `touch` in the superview, hit-tested at the touch's point in
    // the panel's own coordinates with the panel out of the way.
    void handOn(const std::shared_ptr<ui::Touch>& touch, const ui::TouchSet& touches, ui::Event* event,
                Handover phase);
    double overlayAlpha() const;
    double closedX() const { return -bounds().width(); }
    void setX(double x);
    void setHandleWidth(double width);
    bool isActive(const std::shared_ptr<ui::Touch>& touch) const { return touch && touch == activeTouch; }
    void resetTouch();

    std::vector<foundation::NotificationCenter::ObserverToken> observers_;
};

} // namespace tessaly
