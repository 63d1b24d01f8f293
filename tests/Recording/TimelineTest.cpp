#include "Recording/Timeline.h"

#include "tests/Keyboard/KeyboardTestSupport.h"

#include "ui/ImageView.h"
#include "ui/Label.h"

#include <cmath>
#include <optional>

namespace tessaly {
namespace {

class SeekRecorder : public TimelineDelegate {
public:
    std::vector<double> seeks;
    void timelineDidSeek(double seconds) override { seeks.push_back(seconds); }
};

// A seek bar whose line is 300 points long with a knob 20 points wide (the sizes of the worked
// examples), 90 s long, at (100, 100) in the window.
class TimelineTest : public KeyboardTest {
protected:
    void SetUp() override {
        KeyboardTest::SetUp();
        timeline = std::make_shared<Timeline>(ui::Rect(100, 100, 398, 40));
        window->addSubview(timeline);
        ui::Rect knob = timeline->knob()->frame();
        timeline->knob()->setFrame({knob.origin.x, knob.origin.y, 20, knob.height()});
        timeline->setDuration(90);
        recorder = std::make_shared<SeekRecorder>();
        timeline->setDelegate(recorder);
    }
    // A point `x` along the line, in window coordinates.
    ui::Point onLine(double x) { return timeline->line()->convertPoint({x, 2}, nullptr); }
    double knobX() { return timeline->knob()->frame().origin.x; }
    void placeKnob(double x) {
        ui::Rect knob = timeline->knob()->frame();
        timeline->knob()->setFrame({x, knob.origin.y, knob.width(), knob.height()});
    }
    void touches(std::vector<ui::TouchChange> changes) {
        ui::Application::shared().deliverTouches(changes, clock->now());
    }

    std::shared_ptr<Timeline> timeline;
    std::shared_ptr<SeekRecorder> recorder;
};

TEST_F(TimelineTest, TheLineAndLabelsFollowTheBarsWidth) {
    EXPECT_EQ(timeline->line()->frame(), ui::Rect(54, 18, 300, 4));
    EXPECT_EQ(timeline->timeElapsedLabel()->frame(), ui::Rect(0, 10, 44, 20));
    EXPECT_EQ(timeline->timeRemainingLabel()->frame(), ui::Rect(354, 10, 44, 20));
    EXPECT_TRUE(timeline->timeElapsedLabel()->font().monospacedDigits);
    EXPECT_EQ(timeline->knob()->superview(), timeline->line().get());
    EXPECT_EQ(timeline->knob()->center().y, 2);
}

TEST_F(TimelineTest, TheKnobShowsTheOffsetAndTheLabelsItsTimes) {
    const struct {
        double offset, duration, knobX;
        const char *elapsed, *remaining;
    } cases[] = {
        {45, 90, 140, "0:45", "0:45"}, {0, 90, 0, "0:00", "1:30"}, {90, 90, 280, "1:30", "0:00"},
        {95, 90, 280, "1:35", "0:00"}, // past the end: the knob stops at it, no time is negative
        {0, 0, 0, "0:00", "0:00"},     {3, 0, 0, "0:03", "0:00"},
    };
    for (const auto& c : cases) {
        timeline->setDuration(c.duration);
        timeline->setOffset(c.offset);
        EXPECT_EQ(knobX(), c.knobX) << c.offset << " of " << c.duration;
        EXPECT_EQ(timeline->timeElapsedLabel()->text(), c.elapsed);
        EXPECT_EQ(timeline->timeRemainingLabel()->text(), c.remaining);
    }
}

TEST_F(TimelineTest, ATouchIsTakenWithinItsRangeAndGrabsOrMovesTheKnob) {
    const struct {
        double knob, x;
        bool accepted;
        double knobAfter;
    } cases[] = {
        {0, -44, false, 0},    {0, 320, false, 0}, {0, -43.9, true, 0}, // jumps to x, held on the line
        {0, 319.9, true, 280},                                          // jumps, held at the end
        {100, 135, true, 100}, // 15 points right of the knob: grabbed where it is
        {100, 145, true, 145}, // 25 points right: jumps
        {100, 81, true, 100},  // 19 points left: grabbed
        {100, 80, true, 80},   // 20 points left: jumps
        {140, 150, true, 140}, // on the knob
    };
    for (const auto& c : cases) {
        placeKnob(c.knob);
        touches({{1, ui::TouchPhase::began, onLine(c.x)}});
        EXPECT_EQ(timeline->isSeeking(), c.accepted) << c.knob << ", " << c.x;
        EXPECT_EQ(knobX(), c.knobAfter) << c.knob << ", " << c.x;
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(timeline->offset(), 90 * c.knobAfter / 280);
        }
        touches({{1, ui::TouchPhase::ended, onLine(c.x)}});
        EXPECT_FALSE(timeline->isSeeking());
    }
}

TEST_F(TimelineTest, DraggingMovesTheKnobByTheFingersStepsAndReleasingSeeks) {
    timeline->setOffset(45); // knob at 140
    touches({{1, ui::TouchPhase::began, onLine(150)}});
    touches({{1, ui::TouchPhase::moved, onLine(180)}});
    EXPECT_EQ(knobX(), 170);
    EXPECT_EQ(timeline->timeElapsedLabel()->text(), "0:55");
    touches({{1, ui::TouchPhase::moved, onLine(500)}});
    EXPECT_EQ(knobX(), 280);
    touches({{1, ui::TouchPhase::moved, onLine(430)}});
    EXPECT_EQ(knobX(), 210);
    EXPECT_TRUE(recorder->seeks.empty());
    touches({{1, ui::TouchPhase::ended, onLine(430)}});
    ASSERT_EQ(recorder->seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(recorder->seeks[0], 90 * 210.0 / 280);
    EXPECT_FALSE(timeline->isSeeking());

    // A drag that is taken away seeks as a release does; a touch out of range seeks nothing.
    touches({{2, ui::TouchPhase::began, onLine(10)}});
    touches({{2, ui::TouchPhase::cancelled, onLine(10)}});
    ASSERT_EQ(recorder->seeks.size(), 2u);
    EXPECT_DOUBLE_EQ(recorder->seeks[1], 90 * 10.0 / 280);
    touches({{3, ui::TouchPhase::began, onLine(-50)}});
    touches({{3, ui::TouchPhase::moved, onLine(100)}});
    touches({{3, ui::TouchPhase::ended, onLine(100)}});
    EXPECT_EQ(recorder->seeks.size(), 2u);
    EXPECT_EQ(knobX(), 10);
}

TEST_F(TimelineTest, ABarNarrowerThanItsKnobKeepsItAtTheStart) {
    timeline->setFrame({100, 100, 110, 40}); // a line of 12 points, the knob 20
    ASSERT_LT(timeline->line()->bounds().width(), 20);
    EXPECT_EQ(timeline->knobTravel(), 0);
    timeline->setOffset(45);
    EXPECT_EQ(knobX(), 0);
    touches({{1, ui::TouchPhase::began, onLine(8)}});
    touches({{1, ui::TouchPhase::moved, onLine(30)}});
    EXPECT_EQ(knobX(), 0);
    EXPECT_EQ(timeline->offset(), 0);
    touches({{1, ui::TouchPhase::ended, onLine(30)}});
    ASSERT_EQ(recorder->seeks.size(), 1u);
    EXPECT_EQ(recorder->seeks[0], 0);
    EXPECT_FALSE(std::isnan(timeline->offset()));
}

} // namespace
} // namespace tessaly
