/*
 * Tests the tap and swipe recognizers on a panel by replaying scripted touch sequences through a
 * headless backend while moving a manual clock. Each recognizer's action adds one to a named count
 * in `fired`, so a test compares that map after a sequence with the counts it expects. SetUp puts
 * a counting child view inside the panel and gives all three recognizers the same shared `owner`
 * as their target. The tests cover which sequences fire which recognizer, that the touched view
 * still gets its own touches, and what disabling, removing, moving or losing the target does.
 */
#include "UiTestSupport.h"

#include "ui/GestureRecognizer.h"
#include "ui/HeadlessBackend.h"

#include <map>
#include <string>

using namespace ui;

namespace {

// Counts the touches a view handles itself, to show recognizers only watch.
class CountingView : public View {
public:
    using View::View;
    // Raised by the overrides below; after a swipe over this child both reach 1, though the
    // panel's recognizer also fired.
    int began = 0, ended = 0;
    void touchesBegan(const TouchSet&, Event*) override { ++began; }
    void touchesEnded(const TouchSet&, Event*) override { ++ended; }
};

// One touch of a scripted sequence: which finger, its phase, the point sent to the backend, and
// how far the clock moves before it is sent.
struct Step {
    std::int64_t finger;
    TouchPhase phase;
    Point at;
    double after; // seconds since the previous step
};

class GestureRecognizerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        backend = std::make_unique<HeadlessBackend>(Size{800, 600});
        panel = std::make_shared<View>(Rect(0, 0, 400, 400));
        child = std::make_shared<CountingView>(Rect(100, 100, 100, 100));
        panel->addSubview(child);
        window->addSubview(panel);
        // The shared int that all three recognizers get as their target; AGoneTargetRunsNoAction
        // resets it to show that actions stop once it is gone.
        owner = std::make_shared<int>(0);
        tap = std::make_shared<TapGestureRecognizer>(owner, counter("tap"));
        up = std::make_shared<SwipeGestureRecognizer>(owner, counter("up"));
        up->setDirection(SwipeDirection::up);
        left = std::make_shared<SwipeGestureRecognizer>(owner, counter("left"));
        left->setDirection(SwipeDirection::left);
        // Each is converted to shared_ptr<GestureRecognizer> so that the initializer list has a
        // single element type.
        for (auto& r : {std::shared_ptr<GestureRecognizer>(tap), std::shared_ptr<GestureRecognizer>(up),
                        std::shared_ptr<GestureRecognizer>(left)})
            panel->addGestureRecognizer(r);
    }
    // The action captures `this` and the name and adds one to fired[name], so a recognizer that
    // fires twice for one sequence shows 2.
    GestureRecognizer::Action counter(const std::string& name) {
        return [this, name](GestureRecognizer&) { ++fired[name]; };
    }
    // The clock moves before each touch, so the recognizers see the intervals; each step goes to
    // the backend as a batch holding one touch.
    void play(const std::vector<Step>& steps) {
        for (auto& s : steps) {
            clock->advance(s.after);
            backend->touches({{s.finger, s.phase, s.at}});
        }
    }
    // Clearing first makes the returned counts cover this sequence alone.
    std::map<std::string, int> firedAfter(const std::vector<Step>& steps) {
        fired.clear();
        play(steps);
        return fired;
    }

    std::unique_ptr<HeadlessBackend> backend;
    std::shared_ptr<View> panel;
    std::shared_ptr<CountingView> child;
    std::shared_ptr<int> owner;
    std::shared_ptr<TapGestureRecognizer> tap;
    std::shared_ptr<SwipeGestureRecognizer> up, left;
    std::map<std::string, int> fired;
};

// 100 ms down to up, with a drift of (3, 2) points.
const std::vector<Step> quickTap = {{1, TouchPhase::began, {150, 150}, 0},
                                    {1, TouchPhase::ended, {153, 152}, 0.1}};
// 70 points up (y 180 to 110) in 0.15 s, drifting 7 points to the right.
const std::vector<Step> quickSwipeUp = {{1, TouchPhase::began, {150, 180}, 0},
                                        {1, TouchPhase::moved, {152, 160}, 0.05},
                                        {1, TouchPhase::moved, {156, 120}, 0.05},
                                        {1, TouchPhase::ended, {157, 110}, 0.05}};

TEST_F(GestureRecognizerTest, EachGestureFiresOnlyItsOwnRecognizerOnce) {
    using Fired = std::map<std::string, int>;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Fired expected;
    };
    // Slow drag up covers the same 70 points but takes 0.9 s; diagonal moves 40 left and 40 up;
    // short move up covers only 20 points; long press rests 1 s in place. Each of these expects no
    // recognizer to fire.
    const std::vector<Case> cases = {
        {"tap", quickTap, {{"tap", 1}}},
        {"swipe up", quickSwipeUp, {{"up", 1}}},
        {"swipe left",
         {{1, TouchPhase::began, {190, 150}, 0}, {1, TouchPhase::ended, {140, 158}, 0.15}},
         {{"left", 1}}},
        {"slow drag up",
         {{1, TouchPhase::began, {150, 180}, 0},
          {1, TouchPhase::moved, {150, 172}, 0.4},
          {1, TouchPhase::moved, {150, 120}, 0.4},
          {1, TouchPhase::ended, {150, 110}, 0.1}},
         {}},
        {"diagonal", {{1, TouchPhase::began, {150, 190}, 0}, {1, TouchPhase::ended, {110, 150}, 0.1}}, {}},
        {"short move up",
         {{1, TouchPhase::began, {150, 180}, 0}, {1, TouchPhase::ended, {150, 160}, 0.1}},
         {}},
        {"long press", {{1, TouchPhase::began, {150, 150}, 0}, {1, TouchPhase::ended, {150, 150}, 1.0}}, {}},
        {"two fingers",
         {{1, TouchPhase::began, {150, 150}, 0},
          {2, TouchPhase::began, {170, 150}, 0.02},
          {2, TouchPhase::ended, {170, 150}, 0.05},
          {1, TouchPhase::ended, {150, 150}, 0.01}},
         {}},
        {"cancelled swipe",
         {{1, TouchPhase::began, {150, 180}, 0}, {1, TouchPhase::cancelled, {150, 175}, 0.05}},
         {}},
    };
    // After each case the clock jumps 1 s and a quick tap must count exactly once, so no case may
    // leave a recognizer stuck or firing late.
    for (auto& c : cases) {
        EXPECT_EQ(firedAfter(c.steps), c.expected) << c.name;
        // Every sequence leaves the recognizers ready: a tap right after still counts.
        clock->advance(1);
        EXPECT_EQ(firedAfter(quickTap), Fired({{"tap", 1}})) << "after " << c.name;
    }
}

// The swipe starts at (150, 180), inside the child at (100, 100, 100, 100), so the child gets the
// touches while the panel's recognizer watches them.
TEST_F(GestureRecognizerTest, TheTouchedViewStillHandlesTheTouchesItself) {
    play(quickSwipeUp);
    EXPECT_EQ(fired["up"], 1);
    EXPECT_EQ(child->began, 1);
    EXPECT_EQ(child->ended, 1);
}

TEST_F(GestureRecognizerTest, DisabledOrRemovedRecognizersFireNothing) {
    tap->setEnabled(false);
    EXPECT_TRUE(firedAfter(quickTap).empty());
    // Disabled halfway through, a swipe is dropped even when enabled again before it ends.
    up->setEnabled(false);
    // Only the touch-down and first move reach the swipe while it is disabled.
    play({quickSwipeUp[0], quickSwipeUp[1]});
    up->setEnabled(true);
    // The rest of the swipe follows after re-enabling, and nothing fires, neither the swipe nor
    // the tap nor the left swipe.
    EXPECT_TRUE(firedAfter({quickSwipeUp[2], quickSwipeUp[3]}).empty());
    tap->setEnabled(true);
    EXPECT_EQ(firedAfter(quickTap)["tap"], 1);

    // Removal clears the recognizer's view and leaves the tap and the left swipe on the panel.
    panel->removeGestureRecognizer(up.get());
    EXPECT_EQ(up->view(), nullptr);
    EXPECT_TRUE(panel->gestureRecognizers().size() == 2);
    EXPECT_TRUE(firedAfter(quickSwipeUp).empty());
}

// Only the target is released; the tap still moves to recognized, but its action is not run.
TEST_F(GestureRecognizerTest, AGoneTargetRunsNoAction) {
    owner.reset();
    EXPECT_TRUE(firedAfter(quickTap).empty());
    EXPECT_EQ(tap->state(), GestureRecognizer::State::recognized);
}

// `other` spans x 500 to 700, so a tap at (600, 100) lands in it, while the quick tap at (150,
// 150) now reaches only the panel, which no longer holds the tap.
TEST_F(GestureRecognizerTest, MovingARecognizerToAnotherViewTakesItFromTheFirst) {
    auto other = std::make_shared<View>(Rect(500, 0, 200, 200));
    window->addSubview(other);
    other->addGestureRecognizer(tap);
    EXPECT_EQ(tap->view(), other.get());
    EXPECT_EQ(panel->gestureRecognizers().size(), 2u);
    EXPECT_TRUE(firedAfter(quickTap).empty());
    EXPECT_EQ(
        firedAfter({{1, TouchPhase::began, {600, 100}, 0}, {1, TouchPhase::ended, {600, 100}, 0.1}})["tap"],
        1);
}

} // namespace
