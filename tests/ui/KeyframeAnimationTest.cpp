/*
 * Tests keyframe animations that advance through display links: the manual clock is set to a time
 * measured from the animation's start and every link ticks once, then the view's animated property
 * is compared with the value expected at that moment. One case is a repeating, autoreversed color
 * blink, the other a single fade that ends and reports completion.
 */
#include "ui/KeyframeAnimation.h"
#include "ui/DisplayLink.h"
#include "ui/View.h"

#include "tests/ui/UiTestSupport.h"

namespace {

class KeyframeAnimationTest : public UiTest {
protected:
    // Removing all links stops one test's animations from ticking in the next.
    void TearDown() override {
        ui::DisplayLink::removeAll();
        UiTest::TearDown();
    }
    // Times are absolute from `start`, so frames may skip ahead; each tick assumes a 60 Hz frame.
    void frameAt(double secondsFromStart) {
        clock->set(start + secondsFromStart);
        ui::DisplayLink::tickAll(clock->now(), 1.0 / 60);
    }
    double start = 0;
};

TEST_F(KeyframeAnimationTest, RepeatingAutoreversedBlinkFollowsItsKeyframes) {
    auto view = std::make_shared<ui::View>(ui::Rect(0, 0, 24, 24));
    window->addSubview(view);
    const ui::Color pink = ui::Color::rgb(1, 0.2, 0.4);
    view->setBackgroundColor(pink.withAlpha(0));
    start = clock->now();
    ui::animateKeyframes(view, 0.9, 0, ui::keyframeRepeat | ui::keyframeAutoreverse, [&] {
        ui::addKeyframe(0, 0.3, [&] { view->setBackgroundColor(pink.withAlpha(0)); });
        ui::addKeyframe(0.6, 0.3, [&] { view->setBackgroundColor(pink); });
    });
    // Passes last 0.9 s and alternate direction: 0.9 + 0.225 = 1.125 is 0.225 s into a backward
    // pass, i.e. forward time 0.675, which is halfway through 0.54–0.81 and so alpha 0.5. 1.8 +
    // 0.675 falls in the third pass, forward again, and 3.6 + 0.85 in the fifth, forward, past
    // 0.81, so alpha 1.
    struct Case {
        double t, alpha;
    };
    // Forward: transparent until 0.54 s, full by 0.81 s; backward: the same path in reverse.
    for (Case c : {Case{0.1, 0}, Case{0.5, 0}, Case{0.675, 0.5}, Case{0.85, 1}, Case{0.9 + 0.225, 0.5},
                   Case{1.8 + 0.675, 0.5}, Case{3.6 + 0.85, 1}}) {
        frameAt(c.t);
        EXPECT_NEAR(view->backgroundColor().alpha, c.alpha, 1e-6) << "at " << c.t;
    }
    EXPECT_TRUE(ui::hasKeyframeAnimation(*view));
    // After removal a later frame must leave alpha where the animation left it.
    ui::removeKeyframeAnimations(*view);
    double kept = view->backgroundColor().alpha;
    frameAt(5.0);
    EXPECT_EQ(view->backgroundColor().alpha, kept);
    EXPECT_FALSE(ui::hasKeyframeAnimation(*view));
}

TEST_F(KeyframeAnimationTest, SinglePassEndsAtItsLastKeyframeAndCompletes) {
    auto view = std::make_shared<ui::View>(ui::Rect(0, 0, 10, 10));
    start = clock->now();
    bool finished = false;
    ui::animateKeyframes(
        view, 1.0, 0, 0, [&] { ui::addKeyframe(0, 1, [&] { view->setAlpha(0.2); }); },
        [&](bool done) { finished = done; });
    // Setting alpha inside the keyframe block does not show at once; the view keeps alpha 1 until
    // a frame runs.
    EXPECT_EQ(view->alpha(), 1);
    frameAt(0.5);
    // One keyframe spans the whole second: halfway, alpha is 1 + (0.2 − 1) × 0.5 = 0.6.
    EXPECT_NEAR(view->alpha(), 0.6, 1e-9);
    frameAt(1.2);
    EXPECT_NEAR(view->alpha(), 0.2, 1e-9);
    EXPECT_TRUE(finished);
}

} // namespace
