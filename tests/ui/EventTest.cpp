/*
 * Exercises touch and press delivery through the fixture's touches() helper, which injects a batch
 * of finger records (id, phase, window point) into the shared application. Views record each phase
 * they receive, along with how many touches were passed and how many the whole event holds. The
 * tests cover several behaviours: fingers batched into one call, one Touch object per finger-down,
 * began and ended from a single batch split into two calls, and forwarding to the superview when a
 * view calls the base handler. They also cover the application's sendEvent running before any
 * view, cancellation, key presses reaching the root controller, associated objects on touches, and
 * time read from the injected clock.
 */
#include "UiTestSupport.h"

#include "ui/Event.h"
#include "ui/Time.h"
#include "ui/ViewController.h"

#include <string>

using namespace ui;

using EventTest = UiTest;

namespace {

// One log entry: the phase name, the size of the TouchSet passed to the handler, and the size of
// the event's allTouches (0 when the event pointer is null).
struct Received {
    std::string phase;
    size_t touches;
    size_t eventTouches;
};

class RecordingView : public View {
public:
    using View::View;
    // When false, each handler also calls the View base method, which is how the responder-chain
    // test gets touches to reach the superview.
    bool handle = true;
    std::vector<Received> log;
    void touchesBegan(const TouchSet& t, Event* e) override {
        record("began", t, e);
        if (!handle) View::touchesBegan(t, e);
    }
    void touchesMoved(const TouchSet& t, Event* e) override {
        record("moved", t, e);
        if (!handle) View::touchesMoved(t, e);
    }
    void touchesEnded(const TouchSet& t, Event* e) override {
        record("ended", t, e);
        if (!handle) View::touchesEnded(t, e);
    }
    void touchesCancelled(const TouchSet& t, Event* e) override {
        record("cancelled", t, e);
        if (!handle) View::touchesCancelled(t, e);
    }

private:
    void record(const char* phase, const TouchSet& t, Event* e) {
        // A null event is logged with eventTouches 0 rather than being dereferenced.
        log.push_back({phase, t.size(), e ? e->allTouches().size() : 0});
    }
};

// Sees every event before it is dispatched, as an application subclass does.
class WatchingApplication : public Application {
public:
    std::vector<std::string>* order = nullptr;
    std::vector<Point> seenLocations;
    // Copies each touch's window location and records "application" before calling the base class,
    // so the test can compare order against the views.
    void sendEvent(Event& event) override {
        for (auto& t : event.allTouches())
            seenLocations.push_back(t->windowLocation());
        if (order) order->push_back("application");
        Application::sendEvent(event);
    }
};

class OrderView : public View {
public:
    using View::View;
    std::vector<std::string>* order = nullptr;
    // Does not call the base, and dereferences order unchecked, so order must be set before any
    // touch arrives.
    void touchesBegan(const TouchSet&, Event*) override { order->push_back("view"); }
};

class KeyController : public ViewController {
public:
    std::vector<int> began, ended;
    // Returning true is what lets becomeFirstResponder succeed at the end of the press test.
    bool canBecomeFirstResponder() const override { return true; }
    void pressesBegan(const PressSet& p, Event*) override {
        for (auto& press : p)
            began.push_back(press.keyCode);
    }
    void pressesEnded(const PressSet& p, Event*) override {
        for (auto& press : p)
            ended.push_back(press.keyCode);
    }
};

} // namespace

TEST_F(EventTest, FingersThatMoveTogetherArriveInOneEvent) {
    auto view = std::make_shared<RecordingView>(Rect(0, 0, 800, 600));
    window->addSubview(view);
    touches({{1, TouchPhase::began, {10, 10}},
             {2, TouchPhase::began, {100, 10}},
             {3, TouchPhase::began, {200, 10}}});
    // Three began records in one batch arrive as a single began call carrying all 3 touches.
    ASSERT_EQ(view->log.size(), 1u);
    EXPECT_EQ(view->log[0].touches, 3u);

    touches({{1, TouchPhase::moved, {20, 10}}, {2, TouchPhase::moved, {110, 10}}});
    ASSERT_EQ(view->log.size(), 2u) << "one moved call for both fingers";
    EXPECT_EQ(view->log[1].phase, "moved");
    EXPECT_EQ(view->log[1].touches, 2u);
    // Finger 3 is absent from the moved batch, but it stays in allTouches, so the event holds 3
    // while the call holds 2.
    EXPECT_EQ(view->log[1].eventTouches, 3u) << "the resting finger is in the event, stationary";

    touches({{3, TouchPhase::ended, {200, 10}}});
    EXPECT_EQ(view->log.back().phase, "ended");
    // After finger 3 ends, fingers 1 and 2 remain down, giving 2 active touches.
    EXPECT_EQ(Application::shared().activeTouchCount(), 2u);
}

TEST_F(EventTest, TouchesCarryPhasesLocationsAndAreNeverReused) {
    auto view = std::make_shared<View>(Rect(100, 100, 200, 200));
    window->addSubview(view);
    std::vector<std::shared_ptr<Touch>> seen;
    // Stores the first touch of each began and moved set through into, which must be assigned
    // before any touches are sent.
    struct Grab : View {
        using View::View;
        std::vector<std::shared_ptr<Touch>>* into;
        void touchesBegan(const TouchSet& t, Event*) override { into->push_back(t[0]); }
        void touchesMoved(const TouchSet& t, Event*) override { into->push_back(t[0]); }
    };
    auto grab = std::make_shared<Grab>(Rect(0, 0, 800, 600));
    grab->into = &seen;
    // Added after view, so grab sits on top and is hit first, which is why t.view() is grab.
    window->addSubview(grab);
    touches({{7, TouchPhase::began, {150, 160}}});
    clock->advance(0.01);
    touches({{7, TouchPhase::moved, {160, 170}}});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], seen[1]) << "one object for the whole life of a finger";
    auto& t = *seen[1];
    EXPECT_EQ(t.phase(), TouchPhase::moved);
    EXPECT_EQ(t.location(nullptr), Point(160, 170));
    EXPECT_EQ(t.previousLocation(nullptr), Point(150, 160));
    // Worked case: window point (160,170) minus the view origin (100,100) gives (60,70).
    EXPECT_EQ(t.location(view.get()), Point(60, 70));
    EXPECT_DOUBLE_EQ(t.timestamp(), clock->now());
    EXPECT_EQ(t.view(), grab);
    touches({{7, TouchPhase::ended, {160, 170}}});
    touches({{7, TouchPhase::began, {150, 160}}});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NE(seen[2], seen[0]) << "the same finger down again is a new touch";
    // The clock is not advanced between the end and the new down at the same point, so the new
    // touch counts as a second tap.
    EXPECT_EQ(seen[2]->tapCount(), 2) << "a quick second tap at the same place";
}

TEST_F(EventTest, BeganAndEndedInOneBatchGiveTwoEvents) {
    auto view = std::make_shared<RecordingView>(Rect(0, 0, 800, 600));
    window->addSubview(view);
    // The same id going began then ended in one batch yields two calls, in that phase order.
    touches({{1, TouchPhase::began, {10, 10}}, {1, TouchPhase::ended, {10, 10}}});
    ASSERT_EQ(view->log.size(), 2u);
    EXPECT_EQ(view->log[0].phase, "began");
    EXPECT_EQ(view->log[1].phase, "ended");
}

TEST_F(EventTest, UnhandledTouchesGoUpTheResponderChain) {
    auto outer = std::make_shared<RecordingView>(Rect(0, 0, 800, 600));
    auto inner = std::make_shared<RecordingView>(Rect(10, 10, 100, 100));
    // The point (20,20) lies inside inner, so inner is hit; because it forwards to the base
    // handler, outer also logs began and cancelled.
    inner->handle = false;
    window->addSubview(outer);
    outer->addSubview(inner);
    touches({{1, TouchPhase::began, {20, 20}}});
    touches({{1, TouchPhase::cancelled, {20, 20}}});
    ASSERT_EQ(outer->log.size(), 2u);
    EXPECT_EQ(outer->log[0].phase, "began");
    EXPECT_EQ(outer->log[1].phase, "cancelled");
}

TEST_F(EventTest, ApplicationSeesEveryEventBeforeTheViews) {
    std::vector<std::string> order;
    auto app = std::make_shared<WatchingApplication>();
    app->order = &order;
    // Replaces the shared application, and the window is made key only after the swap.
    Application::setShared(app);
    window->makeKeyAndVisible();
    auto view = std::make_shared<OrderView>(Rect(0, 0, 800, 600));
    view->order = &order;
    window->addSubview(view);
    touches({{1, TouchPhase::began, {20, 20}}});
    EXPECT_EQ(order, (std::vector<std::string>{"application", "view"}));
}

TEST_F(EventTest, CancellingEndsEveryTouch) {
    auto view = std::make_shared<RecordingView>(Rect(0, 0, 800, 600));
    window->addSubview(view);
    touches({{1, TouchPhase::began, {10, 10}}, {2, TouchPhase::began, {30, 10}}});
    // Cancelling delivers one cancelled call holding both touches and leaves no active touches.
    Application::shared().cancelAllTouches(clock->now());
    EXPECT_EQ(view->log.back().phase, "cancelled");
    EXPECT_EQ(view->log.back().touches, 2u);
    EXPECT_EQ(Application::shared().activeTouchCount(), 0u);
}

TEST_F(EventTest, PressesGoToTheFirstResponderOrTheRootController) {
    auto controller = std::make_shared<KeyController>();
    window->setRootViewController(controller);
    // Nothing is first responder yet, so both phases of key code 14 go to the root controller.
    Application::shared().deliverPress({PressPhase::began, 14, "k", clock->now()});
    Application::shared().deliverPress({PressPhase::ended, 14, "k", clock->now()});
    EXPECT_EQ(controller->began, std::vector<int>{14});
    EXPECT_EQ(controller->ended, std::vector<int>{14});
    EXPECT_TRUE(controller->becomeFirstResponder());
    EXPECT_TRUE(controller->isFirstResponder());
}

TEST_F(EventTest, TouchesCarryValuesOfTheirReadersAndTheClocksTime) {
    auto view = std::make_shared<View>(Rect(0, 0, 800, 600));
    window->addSubview(view);
    std::shared_ptr<Touch> touch;
    struct Grab : View {
        using View::View;
        std::shared_ptr<Touch>* into;
        void touchesBegan(const TouchSet& t, Event*) override { *into = t[0]; }
    };
    auto grab = std::make_shared<Grab>(Rect(0, 0, 800, 600));
    grab->into = &touch;
    window->addSubview(grab);
    touches({{1, TouchPhase::began, {5, 5}}});
    ASSERT_TRUE(touch);
    // The lookup returns a pointer to the stored std::any, or null when the key has never been
    // set.
    EXPECT_EQ(touch->associatedObject("TouchParamsKey"), nullptr);
    auto record = std::make_shared<int>(42);
    touch->setAssociatedObject("TouchParamsKey", record);
    auto* stored = touch->associatedObject("TouchParamsKey");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::any_cast<std::shared_ptr<int>>(*stored), record) << "every reader gets the one record";
    // Storing an empty std::any removes the entry, so the lookup is null again.
    touch->setAssociatedObject("TouchParamsKey", std::any());
    EXPECT_EQ(touch->associatedObject("TouchParamsKey"), nullptr);

    double absolute = absoluteTime();
    clock->advance(2.5);
    // The difference tracks the clock's 2.5-second advance, so absoluteTime is driven by the
    // injected clock.
    EXPECT_NEAR(absoluteTime() - absolute, 2.5, 1e-9) << "absolute time follows the injected clock";
    EXPECT_GT(absolute, 7e8) << "seconds since 2001";
    // Uptime reads the injected clock directly.
    EXPECT_DOUBLE_EQ(uptime(), clock->now());
}
