/*
 * Tests how controls track touches sent through the test harness: a touch highlights the control,
 * tracks it, and fires target actions for down, drag exit and up inside or outside. ProbeControl
 * logs each highlight change and tracking callback and then defers to Control, so the base
 * behaviour is unchanged. PhaseLog records what a parent receives when a control passes a touch
 * on. Further tests cover cancellation by removal or by the application, disabled controls,
 * per-state button images and a button hit area that can be widened.
 */
#include "UiTestSupport.h"

#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"

using namespace ui;

using ControlTest = UiTest;

namespace {

// Reports every highlight the control is given, and every tracking callback.
class ProbeControl : public Control {
public:
    using Control::Control;
    // Entries are in call order; tests compare whole sequences, so whether each override logs
    // before or after its base call shows in the results.
    std::vector<std::string> log;
    // Calls the base first and then logs, so each entry records a change that has already taken
    // effect.
    void setHighlighted(bool h) override {
        Control::setHighlighted(h);
        log.push_back(h ? "highlight" : "unhighlight");
    }
    // Logs before the base call and returns its result unchanged, so the base alone decides
    // whether tracking continues.
    bool beginTracking(Touch& t, Event* e) override {
        log.push_back("begin");
        return Control::beginTracking(t, e);
    }
    void endTracking(Touch* t, Event* e) override {
        log.push_back("end");
        Control::endTracking(t, e);
    }
    void cancelTracking(Event* e) override {
        log.push_back("cancel");
        Control::cancelTracking(e);
    }
};

// Records the touch phases that reach it.
class PhaseLog : public View {
public:
    using View::View;
    std::vector<std::string> phases;
    // Each handler only records its phase and calls no base handler.
    void touchesBegan(const TouchSet&, Event*) override { phases.push_back("began"); }
    void touchesMoved(const TouchSet&, Event*) override { phases.push_back("moved"); }
    void touchesEnded(const TouchSet&, Event*) override { phases.push_back("ended"); }
    void touchesCancelled(const TouchSet&, Event*) override { phases.push_back("cancelled"); }
};

} // namespace

TEST_F(ControlTest, TargetActionsFollowTheTouch) {
    auto control = std::make_shared<ProbeControl>(Rect(100, 100, 50, 50));
    window->addSubview(control);
    std::vector<std::string> events;
    auto owner = std::make_shared<int>(0);
    // All targets share one owner; they are held weakly through it, so releasing owner removes
    // every one of them.
    control->addTarget(
        owner, [&](Control&, Event*) { events.push_back("down"); }, touchDown);
    control->addTarget(
        owner, [&](Control&, Event*) { events.push_back("up inside"); }, touchUpInside);
    control->addTarget(
        owner, [&](Control&, Event*) { events.push_back("up outside"); }, touchUpOutside);
    // Records whether the control is still highlighted when drag exit fires; "exit" means it had
    // already been unhighlighted.
    control->addTarget(
        owner, [&](Control& c, Event*) { events.push_back(c.isHighlighted() ? "exit?" : "exit"); },
        touchDragExit);

    touches({{1, TouchPhase::began, {120, 120}}});
    EXPECT_TRUE(control->isHighlighted());
    EXPECT_TRUE(control->isTracking());
    touches({{1, TouchPhase::ended, {120, 120}}});
    EXPECT_FALSE(control->isHighlighted());

    touches({{1, TouchPhase::began, {120, 120}}});
    // (300, 120) lies outside the control's x range 100..150: the move unhighlights it and fires
    // touchDragExit, and lifting there fires touchUpOutside.
    touches({{1, TouchPhase::moved, {300, 120}}});
    EXPECT_FALSE(control->isHighlighted()) << "a finger dragged off shows the control released";
    touches({{1, TouchPhase::ended, {300, 120}}});
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up inside", "down", "exit", "up outside"}));
    // Each touch down logs highlight, then begin. A lift inside logs end, then unhighlight. After
    // a drag off, the move unhighlights first, then end and one more unhighlight follow.
    EXPECT_EQ(control->log, (std::vector<std::string>{"highlight", "begin", "end", "unhighlight", "highlight",
                                                      "begin", "unhighlight", "end", "unhighlight"}));

    // With the only owner gone no target is left, so a new touch down adds no event.
    owner.reset();
    touches({{1, TouchPhase::began, {120, 120}}});
    EXPECT_EQ(events.size(), 5u) << "targets are held weakly";
}

TEST_F(ControlTest, RemovalFromTheWindowCancelsTracking) {
    auto control = std::make_shared<ProbeControl>(Rect(100, 100, 50, 50));
    window->addSubview(control);
    int cancels = 0;
    control->addAction([&](Control&, Event*) { ++cancels; }, touchCancel);
    touches({{1, TouchPhase::began, {120, 120}}});
    ASSERT_TRUE(control->isHighlighted());
    // Removing the control mid-touch cancels at once: touchCancel fires, cancelTracking runs and
    // the control ends unhighlighted.
    control->removeFromSuperview();
    EXPECT_FALSE(control->isHighlighted());
    EXPECT_FALSE(control->isTracking());
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(control->log.back(), "unhighlight");
    EXPECT_NE(std::find(control->log.begin(), control->log.end(), "cancel"), control->log.end());
    // The old touch's later lift must not fire a second cancel.
    touches({{1, TouchPhase::ended, {120, 120}}});
    EXPECT_EQ(cancels, 1) << "the lift of the old touch changes nothing";
}

TEST_F(ControlTest, CancelledTouchUnhighlights) {
    auto control = std::make_shared<ProbeControl>(Rect(0, 0, 50, 50));
    window->addSubview(control);
    touches({{1, TouchPhase::began, {10, 10}}});
    // Cancelling every touch through the application must cancel tracking and unhighlight, as
    // removal does.
    Application::shared().cancelAllTouches(clock->now());
    EXPECT_FALSE(control->isHighlighted());
    EXPECT_EQ(control->log.back(), "unhighlight");
    EXPECT_NE(std::find(control->log.begin(), control->log.end(), "cancel"), control->log.end());
}

TEST_F(ControlTest, DisabledControlsPassEveryPhaseOfTheirTouchesOn) {
    auto parent = std::make_shared<PhaseLog>(Rect(0, 0, 400, 400));
    window->addSubview(parent);
    auto control = std::make_shared<ProbeControl>(Rect(0, 0, 50, 50));
    parent->addSubview(control);
    control->setEnabled(false);
    // A disabled control's state is exactly the disabled bit, with no other flags set.
    EXPECT_EQ(control->state(), unsigned(controlStateDisabled));

    // Touch 1 moves and ends while the control is disabled, so the parent gets all three phases.
    touches({{1, TouchPhase::began, {10, 10}}});
    touches({{1, TouchPhase::moved, {20, 10}}});
    touches({{1, TouchPhase::ended, {20, 10}}});
    touches({{2, TouchPhase::began, {10, 10}}});
    control->setEnabled(true); // enabled while the finger is down: the touch stays passed on
    touches({{2, TouchPhase::moved, {12, 10}}});
    Application::shared().cancelAllTouches(clock->now());
    // Touch 2 began while disabled, so its move and its cancellation still go to the parent after
    // enabling, and the control logs nothing.
    EXPECT_EQ(parent->phases,
              (std::vector<std::string>{"began", "moved", "ended", "began", "moved", "cancelled"}));
    EXPECT_FALSE(control->isHighlighted());
    EXPECT_TRUE(control->log.empty()) << "a passed-on touch is never tracked";

    parent->phases.clear();
    // Touch 3 begins while enabled; the control keeps it and the parent records nothing.
    touches({{3, TouchPhase::began, {10, 10}}});
    touches({{3, TouchPhase::ended, {10, 10}}});
    EXPECT_TRUE(parent->phases.empty()) << "an enabled control keeps what it tracks";
}

TEST_F(ControlTest, ButtonShowsTheImageOfItsState) {
    // Two one-pixel images from different pixel values, so the image shown for each state can be
    // told apart.
    unsigned red = 0xFFFF0000, blue = 0xFF0000FF;
    auto normal = Image::fromPixels(1, 1, &red);
    auto held = Image::fromPixels(1, 1, &blue);
    auto button = std::make_shared<Button>(Rect(0, 0, 40, 40));
    window->addSubview(button);
    button->setImage(normal);
    EXPECT_EQ(button->imageView()->image(), normal);
    // With no highlighted image set, highlighting shows the normal image darkened;
    // setAdjustsImageWhenHighlighted(false) removes the darkening.
    button->setHighlighted(true);
    EXPECT_EQ(button->imageView()->image(), normal) << "falls back to the normal image";
    EXPECT_TRUE(button->imageView()->isDarkened());
    button->setAdjustsImageWhenHighlighted(false);
    EXPECT_FALSE(button->imageView()->isDarkened());
    // Once a highlighted image is set it is shown while highlighted, and the normal one comes back
    // on unhighlight.
    button->setImage(held, controlStateHighlighted);
    EXPECT_EQ(button->imageView()->image(), held);
    button->setHighlighted(false);
    EXPECT_EQ(button->imageView()->image(), normal);
    button->setTitle("Play");
    EXPECT_EQ(button->currentTitle(), "Play");
}

TEST_F(ControlTest, ButtonHitTestCanBeExtended) {
    auto button = std::make_shared<Button>(Rect(100, 100, 44, 44));
    window->addSubview(button);
    // (95, 110) is 5 points left of the button's x range 100..144, so by default the window is
    // hit.
    EXPECT_EQ(window->hitTest({95, 110}, nullptr).get(), window.get());
    // Grows the bounds by 10 on every side, so window x from 90 hits: 153 still does and 154 does
    // not.
    Button::setPointInsideExtension([](const Button& b, Point p, const Event*) -> std::optional<bool> {
        return b.bounds().insetBy(-10, -10).contains(p);
    });
    EXPECT_EQ(window->hitTest({95, 110}, nullptr).get(), button.get());
    EXPECT_EQ(window->hitTest({153, 153}, nullptr).get(), button.get());
    EXPECT_EQ(window->hitTest({154, 120}, nullptr).get(), window.get());
    // The extension is set on the class rather than one button; clearing it restores plain hit
    // testing for every Button afterwards.
    Button::setPointInsideExtension(nullptr);
    EXPECT_EQ(window->hitTest({95, 110}, nullptr).get(), window.get());
}
