// The scroll view driven as a user drives it: fingers on the manual clock, the wheel, and code.
#include "ScrollingTestSupport.h"

#include "ui/Button.h"
#include "ui/ScrollIndicators.h"
#include "ui/ScrollMotion.h"
#include "ui/ScrollView.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace ui;

namespace {

// Writes down what the scroll view tells, and may move the resting place.
class Recorder : public ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView& s) override {
        ++scrolls;
        offsets.push_back(s.contentOffset());
    }
    void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("willBeginDragging"); }
    void scrollViewWillEndDragging(ScrollView&, Point velocity, Point& target) override {
        calls.push_back("willEndDragging");
        lastVelocity = velocity;
        proposed = target;
        if (moveTarget) target = *moveTarget;
    }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        calls.push_back(decelerate ? "didEndDragging decelerating" : "didEndDragging");
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { calls.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override {
        calls.push_back("didEndScrollingAnimation");
    }

    int scrolls = 0;
    std::vector<Point> offsets;
    std::vector<std::string> calls;
    Point lastVelocity, proposed;
    std::optional<Point> moveTarget;
};

using Calls = std::vector<std::string>;

class ScrollViewTest : public ScrollingTest {
protected:
    void SetUp() override {
        ScrollingTest::SetUp();
        scroll = std::make_shared<ScrollView>(Rect(100, 100, 300, 400));
        scroll->setContentSize({300, 2000});
        for (int i = 0; i < 40; ++i) {
            auto row = std::make_shared<Button>(Rect(0, 50 * i, 300, 50));
            row->addAction([this, i](Control&, Event*) { tapped.push_back(i); }, touchUpInside);
            scroll->addSubview(row);
        }
        window->addSubview(scroll);
        recorder = std::make_shared<Recorder>();
        scroll->setDelegate(recorder);
    }
    double y() const { return scroll->contentOffset().y; }

    std::shared_ptr<ScrollView> scroll;
    std::shared_ptr<Recorder> recorder;
    std::vector<int> tapped;
};

TEST_F(ScrollViewTest, InsetsSetTheRestingRange) {
    struct Case {
        Size content;
        EdgeInsets inset;
        Point minimum, maximum;
        bool vertical, horizontal;
    };
    const Case cases[] = {
        {{300, 2000}, {}, {0, 0}, {0, 1600}, true, false},
        {{300, 2000}, {12, 0, 12, 0}, {0, -12}, {0, 1612}, true, false},
        // Content that fits rests at its top inset only.
        {{300, 120}, {12, 0, 12, 0}, {0, -12}, {0, -12}, false, false},
        {{300, 390}, {6, 0, 6, 0}, {0, -6}, {0, -4}, true, false},
        {{900, 400}, {0, 10, 0, 20}, {-10, 0}, {620, 0}, false, true},
    };
    for (const auto& c : cases) {
        scroll->setContentSize(c.content);
        scroll->setContentInset(c.inset);
        EXPECT_EQ(scroll->minimumContentOffset(), c.minimum);
        EXPECT_EQ(scroll->maximumContentOffset(), c.maximum);
        EXPECT_EQ(scroll->scrollsVertically(), c.vertical);
        EXPECT_EQ(scroll->scrollsHorizontally(), c.horizontal);
    }
    // Fitting content scrolls only when told always to bounce.
    scroll->setContentSize({300, 120});
    scroll->setAlwaysBounceVertical(true);
    EXPECT_TRUE(scroll->scrollsVertically());
}

TEST_F(ScrollViewTest, AFingerMovesTheContentOnceItLeavesTheSlop) {
    // 10 points of slop, then the content follows the finger point for point.
    drag({200, 450}, {0, -5}, 20, 0.3);
    EXPECT_EQ(y(), 90);
    EXPECT_EQ(recorder->calls, (Calls{"willBeginDragging", "willEndDragging", "didEndDragging"}));
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_FALSE(scroll->isDecelerating());
    // The content moved under the rows' buttons: the one under the finger never fired.
    EXPECT_TRUE(tapped.empty());
    // A tap still reaches the row under it, scrolled into place.
    drag({200, 110}, {0, 0}, 0);
    EXPECT_EQ(tapped, (std::vector<int>{2}));
}

TEST_F(ScrollViewTest, SidewaysDragsOfVerticalContentAreLeftToTheViewsUnderThem) {
    backend->touchDown(1, {150, 120});
    clock->advance(0.05);
    backend->touchMove(1, {250, 125});
    EXPECT_EQ(scroll->panGestureRecognizer()->state(), GestureRecognizer::State::failed);
    backend->touchUp(1, {250, 125});
    EXPECT_EQ(y(), 0);
    EXPECT_EQ(tapped, (std::vector<int>{0}));
}

TEST_F(ScrollViewTest, DraggingBeyondAnEdgeStretchesAndSpringsBack) {
    drag({200, 150}, {0, 10}, 21, 0.3);
    // 200 points of drag past the top show as less, with the rubber band.
    EXPECT_LT(y(), -50);
    EXPECT_GT(y(), -200);
    EXPECT_DOUBLE_EQ(y(), rubberBand(-200, 400));
    EXPECT_TRUE(scroll->isDecelerating());
    frames(1.5);
    EXPECT_EQ(y(), 0);
    EXPECT_EQ(recorder->calls.back(), "didEndDecelerating");
    // Without bounces the content stops at the edge.
    scroll->setBounces(false);
    drag({200, 150}, {0, 10}, 21, 0.3);
    EXPECT_EQ(y(), 0);
}

TEST_F(ScrollViewTest, AFlingDeceleratesToWhereItToldItWouldRest) {
    scroll->setContentOffset({0, 400});
    recorder->calls.clear();
    drag({200, 450}, {0, -15}, 10);
    double lifted = y();
    // The finger went up at 1500 points per second, and lifted 10 ms after its last move: over
    // the last 100 ms the offset grew at 1350 points per second.
    EXPECT_NEAR(recorder->lastVelocity.y, 1350, 1);
    EXPECT_EQ(recorder->calls,
              (Calls{"willBeginDragging", "willEndDragging", "didEndDragging decelerating"}));
    frames(0.2);
    EXPECT_GT(y(), lifted);
    frames(5);
    EXPECT_NEAR(y(), recorder->proposed.y, 1e-6);
    EXPECT_EQ(recorder->calls.back(), "didEndDecelerating");
    EXPECT_FALSE(scroll->isDecelerating());
}

TEST_F(ScrollViewTest, TheFastRateStopsSooner) {
    double travelled[2];
    for (double rate : {ScrollView::decelerationRateNormal, ScrollView::decelerationRateFast}) {
        scroll->setDecelerationRate(rate);
        scroll->setContentOffset({0, 400});
        drag({200, 450}, {0, -8}, 10);
        double lifted = y();
        frames(5);
        travelled[rate == ScrollView::decelerationRateFast] = y() - lifted;
    }
    EXPECT_GT(travelled[0], 3 * travelled[1]);
    EXPECT_GT(travelled[1], 0);
}

TEST_F(ScrollViewTest, TheDelegateMayMoveTheRestingPlace) {
    scroll->setContentOffset({0, 400});
    recorder->moveTarget = Point{0, 700};
    drag({200, 450}, {0, -8}, 10);
    frames(5);
    EXPECT_EQ(y(), 700);
    // Even with a finger that rested: it glides there.
    recorder->moveTarget = Point{0, 650};
    drag({200, 450}, {0, -8}, 3, 0.5);
    EXPECT_TRUE(scroll->isDecelerating());
    frames(4);
    EXPECT_EQ(y(), 650);
    EXPECT_EQ(recorder->calls.back(), "didEndDecelerating");
}

TEST_F(ScrollViewTest, AFlingIntoTheEndRunsPastItAndComesBack) {
    scroll->setContentOffset({0, 1300});
    drag({200, 450}, {0, -20}, 10);
    double farthest = y();
    for (int i = 0; i < 120; ++i) {
        frames(1.0 / 60);
        farthest = std::max(farthest, y());
    }
    EXPECT_GT(farthest, 1600);
    EXPECT_EQ(y(), 1600);
    EXPECT_EQ(recorder->proposed.y, 1600);
}

TEST_F(ScrollViewTest, ATouchCatchesMovingContentWithoutPressingWhatIsUnderIt) {
    scroll->setContentOffset({0, 400});
    drag({200, 450}, {0, -15}, 10);
    frames(0.1);
    ASSERT_TRUE(scroll->isDecelerating());
    double caught = y();
    backend->touchDown(1, {200, 300});
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_TRUE(scroll->isDragging());
    frames(0.5);
    EXPECT_EQ(y(), caught);
    backend->touchUp(1, {200, 300});
    EXPECT_TRUE(tapped.empty());
}

TEST_F(ScrollViewTest, CodeSetsTheOffsetAtOnceOrGlidingThere) {
    scroll->setContentOffset({0, 250});
    EXPECT_EQ(y(), 250);
    EXPECT_EQ(recorder->scrolls, 1);
    scroll->setContentOffset({0, 850}, true);
    EXPECT_EQ(y(), 250);
    frames(0.15);
    EXPECT_GT(y(), 250);
    EXPECT_LT(y(), 850);
    frames(0.2);
    EXPECT_EQ(y(), 850);
    EXPECT_EQ(recorder->calls, (Calls{"didEndScrollingAnimation"}));
    EXPECT_GT(recorder->scrolls, 5);
    // The rows are drawn where the offset says: the one at the top now is row 17.
    EXPECT_EQ(window->hitTest({200, 101}, nullptr).get(), scroll->subviews()[17].get());
}

TEST_F(ScrollViewTest, TheWheelScrollsTheViewUnderThePointer) {
    backend->scrollWheel({200, 300}, {0, 120});
    EXPECT_EQ(y(), 120);
    EXPECT_TRUE(scroll->isDragging());
    // Not beyond the ends, and not where the pointer is elsewhere.
    backend->scrollWheel({200, 300}, {0, -500});
    EXPECT_EQ(y(), 0);
    backend->scrollWheel({600, 300}, {0, 80});
    EXPECT_EQ(y(), 0);
    // Quiet for a moment, the scroll ends where the wheel left it.
    frames(0.3);
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_EQ(recorder->calls, (Calls{"willBeginDragging", "willEndDragging", "didEndDragging"}));

    // A row that scrolls only sideways takes the plain wheel's turn sideways.
    scroll->setContentSize({1200, 400});
    backend->scrollWheel({200, 300}, {0, 40});
    EXPECT_EQ(scroll->contentOffset(), (Point{40, 0}));
    // Nothing to scroll: the wheel goes on to the views around.
    scroll->setContentSize({300, 400});
    auto outer = std::make_shared<ScrollView>(Rect(0, 0, 800, 600));
    outer->setContentSize({800, 1000});
    window->addSubview(outer);
    outer->addSubview(scroll);
    backend->scrollWheel({200, 300}, {0, 40});
    EXPECT_EQ(outer->contentOffset(), (Point{0, 40}));
}

TEST_F(ScrollViewTest, AWheelScrollEndsLikeADragWithItsDirection) {
    // A page-by-page row: the delegate sends the content to the next page in the wheel's direction.
    struct Pager : Recorder {
        void scrollViewWillEndDragging(ScrollView& s, Point velocity, Point& target) override {
            Recorder::scrollViewWillEndDragging(s, velocity, target);
            double page = std::floor(s.contentOffset().y / 400) + (velocity.y > 0 ? 1 : 0);
            target = {0, 400 * page};
        }
    };
    auto pager = std::make_shared<Pager>();
    scroll->setDelegate(pager);
    backend->scrollWheel({200, 300}, {0, 40});
    frames(0.1);
    backend->scrollWheel({200, 300}, {0, 40});
    EXPECT_EQ(y(), 80);
    frames(0.25);
    EXPECT_GT(pager->lastVelocity.y, 0);
    EXPECT_EQ(pager->proposed, (Point{0, 80}));
    EXPECT_TRUE(scroll->isDecelerating());
    frames(4);
    EXPECT_EQ(y(), 400);
    EXPECT_EQ(pager->calls.back(), "didEndDecelerating");
}

TEST_F(ScrollViewTest, IndicatorsShowWhileScrollingAndWhenFlashed) {
    scroll->setScrollIndicatorInsets({2, 0, 2, 0});
    scroll->flashScrollIndicators();
    // Made on first use, over the content, for the axis that scrolls only.
    ASSERT_EQ(scroll->subviews().size(), 42u);
    auto vertical = scroll->subviews()[40];
    EXPECT_FALSE(vertical->isHidden());
    EXPECT_TRUE(scroll->subviews()[41]->isHidden());
    EXPECT_FALSE(vertical->isUserInteractionEnabled());
    // At the top of its track, a fifth of it long (400 of 2000 points shown).
    Rect f = vertical->frame();
    EXPECT_EQ(f.minY(), 2 + 3);
    EXPECT_NEAR(f.height(), (400 - 4 - 6) * 0.2, 1e-9);
    EXPECT_EQ(f.maxX(), 300 - 3);
    EXPECT_EQ(vertical->presentationAlpha(), 1);
    frames(1);
    EXPECT_EQ(vertical->presentationAlpha(), 0);
    // At the bottom of its track when scrolled to the end.
    scroll->setContentOffset({0, 1600});
    EXPECT_NEAR(vertical->frame().maxY() - y(), 400 - 2 - 3, 1e-9);
    // Shown while dragged and while the content moves on, gone once it rests.
    drag({200, 300}, {0, 5}, 4);
    EXPECT_EQ(vertical->presentationAlpha(), 1);
    frames(5);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(vertical->presentationAlpha(), 0);
}

TEST_F(ScrollViewTest, MotionArrivesExactlyWhereItSaid) {
    struct Case {
        double position, velocity, rate;
    };
    for (const Case& c : std::vector<Case>{{0, 2000, 0.998}, {100, -500, 0.99}, {50, 0, 0.998}}) {
        ScrollAxisMotion m;
        m.startFree(c.position, c.velocity, -1e6, 1e6, c.rate);
        int steps = 0;
        while (m.step(1.0 / 60) && steps < 10000)
            ++steps;
        EXPECT_NEAR(m.position(), ScrollAxisMotion::restingPlace(c.position, c.velocity, c.rate), 1e-6);
    }
    ScrollAxisMotion toward;
    toward.startToward(0, 333, 0.99);
    while (toward.step(1.0 / 60)) {
    }
    EXPECT_EQ(toward.position(), 333);
    // The rubber band gives less the farther it goes, never the whole dimension, and undoes.
    EXPECT_LT(rubberBand(100, 400), 100);
    EXPECT_LT(rubberBand(1e6, 400), 400);
    EXPECT_GT(rubberBand(200, 400), rubberBand(100, 400));
    EXPECT_NEAR(rubberBandInverse(rubberBand(-150, 400), 400), -150, 1e-9);
}

} // namespace
