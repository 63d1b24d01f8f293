/*
 * Drives view animations with a test clock through advance(). The tests check that the model value
 * changes as soon as the block runs, while the presentation value follows the clock. They also
 * cover delays, easing curves, springs, replacing an animation in flight, and hit testing during
 * animation. Each test adds its views to the window provided by UiTest.
 */
#include "UiTestSupport.h"

using namespace ui;

using AnimationTest = UiTest;

TEST_F(AnimationTest, ModelChangesAtOnceAndOnlyThePresentationMoves) {
    auto v = std::make_shared<View>(Rect(0, 0, 100, 100));
    window->addSubview(v);
    bool done = false, finished = false;
    View::animate(
        1.0, 0, curveLinear,
        [&] {
            v->setFrame({200, 0, 100, 100});
        },
        [&](bool f) {
            done = true;
            finished = f;
        });
    // The model frame is at x 200 at once; the presentation centre is still 50, the centre of the
    // old 100-wide frame at 0.
    EXPECT_EQ(v->frame().origin.x, 200) << "readers see the new position right away";
    EXPECT_EQ(v->presentationCenter().x, 50);
    // Linear over one second: after 0.25 s the centre is 50 + 0.25 × 200 = 100; after the full
    // second it is 250, and the completion runs with finished true.
    advance(0.25);
    EXPECT_NEAR(v->presentationCenter().x, 100, 1e-9);
    EXPECT_FALSE(done);
    advance(0.75);
    EXPECT_EQ(v->presentationCenter().x, 250);
    EXPECT_TRUE(done);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(v->hasAnimations());
}

TEST_F(AnimationTest, CurvesDelayAndCompletionOfAnEmptyBlock) {
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    window->addSubview(v);
    // Half a second of delay, then the default curve, ease-in-out, takes alpha from 1 to 0 over
    // one second.
    View::animate(1.0, 0.5, animationOptionsNone, [&] { v->setAlpha(0); });
    advance(0.5);
    EXPECT_DOUBLE_EQ(v->presentationAlpha(), 1) << "nothing moves during the delay";
    advance(0.25);
    double easeInOutQuarter = v->presentationAlpha();
    // A quarter into ease-in-out, alpha has fallen by less than a linear 0.25, so it is still
    // above 0.75.
    EXPECT_GT(easeInOutQuarter, 0.75) << "ease-in-out starts slowly";
    advance(0.75);
    EXPECT_EQ(v->presentationAlpha(), 0);

    int calls = 0;
    // An empty block still gets a completion, but only on the next clock step, even a zero one; 1
    // rather than 100 shows finished was true.
    View::animate(
        0.3, [] {}, [&](bool finished) { calls += finished ? 1 : 100; });
    EXPECT_EQ(calls, 0) << "completions never run inside the call";
    advance(0);
    EXPECT_EQ(calls, 1);
}

TEST_F(AnimationTest, BeginFromCurrentStateTurnsBackFromWhereItIs) {
    auto v = std::make_shared<View>(Rect(0, 0, 100, 100));
    window->addSubview(v);
    auto opts = allowUserInteraction | beginFromCurrentState;
    bool firstFinished = true;
    // A spring to scale 0.93 over 0.4 s; after 0.05 s the scale lies strictly between 1 and 0.93.
    View::animateSpring(
        0.4, 0, 0.75, 0.5, opts, [&] { v->setTransform(AffineTransform::scale(0.93, 0.93)); },
        [&](bool f) { firstFinished = f; });
    advance(0.05);
    double midway = v->presentationTransform().a;
    EXPECT_LT(midway, 1);
    EXPECT_GT(midway, 0.93);
    // The second spring, back to identity, starts from the scale shown in flight, not from 0.93 or
    // 1, and replaces the first, whose completion gets false.
    View::animateSpring(0.3, 0, 0.6, 0.5, opts, [&] { v->setTransform(AffineTransform::identity()); });
    advance(0);
    EXPECT_NEAR(v->presentationTransform().a, midway, 1e-9) << "no jump back to the old target";
    EXPECT_FALSE(firstFinished) << "the replaced animation reports it did not finish";
    advance(0.3);
    EXPECT_TRUE(v->presentationTransform().isIdentity());
    EXPECT_TRUE(v->transform().isIdentity());
}

TEST_F(AnimationTest, SpringsOvershootOnlyWhenUnderdamped) {
    // Damping 1.0 must never pass the target and 0.4 must; the view starts at centre x 5 and
    // springs to 105.
    struct Case {
        double damping;
        bool overshoots;
    } cases[] = {{1.0, false}, {0.4, true}};
    for (auto& c : cases) {
        auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
        window->addSubview(v);
        View::animateSpring(1.0, 0, c.damping, 0, animationOptionsNone, [&] { v->setCenter({105, 5}); });
        double most = 0;
        // 110 steps of 0.01 s run past the 1 s duration; the largest centre x counts as overshoot
        // only above 105.01, and both cases must end exactly at 105.
        for (int i = 0; i < 110; ++i) {
            advance(0.01);
            most = std::max(most, v->presentationCenter().x);
        }
        EXPECT_EQ(most > 105.01, c.overshoots) << c.damping;
        EXPECT_EQ(v->presentationCenter().x, 105);
    }
}

TEST_F(AnimationTest, PlainChangeEndsARunningAnimation) {
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    window->addSubview(v);
    bool finished = true;
    View::animate(
        1.0, [&] { v->setAlpha(0.2); }, [&](bool f) { finished = f; });
    // A plain set outside any block replaces the running animation: the presentation jumps to 0.6
    // and the animation's completion reports false.
    v->setAlpha(0.6);
    advance(0);
    EXPECT_EQ(v->presentationAlpha(), 0.6);
    EXPECT_FALSE(finished);
}

TEST_F(AnimationTest, AnimatingViewsIgnoreTouchesUnlessAllowed) {
    auto v = std::make_shared<View>(Rect(0, 0, 100, 100));
    window->addSubview(v);
    View::animate(1.0, [&] { v->setAlpha(0.5); });
    // Without allowUserInteraction, hitTest skips an animating view and the window answers; once
    // the animation ends, or with the option, the view is hit.
    EXPECT_EQ(window->hitTest({50, 50}, nullptr).get(), window.get());
    advance(1.0);
    EXPECT_EQ(window->hitTest({50, 50}, nullptr).get(), v.get());
    View::animate(1.0, 0, allowUserInteraction, [&] { v->setAlpha(0.8); });
    EXPECT_EQ(window->hitTest({50, 50}, nullptr).get(), v.get());
}

TEST_F(AnimationTest, ViewsMadeInsideABlockStartWhereTheyArePut) {
    std::shared_ptr<View> made;
    View::animate(1.0, [&] {
        made = std::make_shared<View>(Rect(10, 10, 20, 20));
        window->addSubview(made);
    });
    // A view made and added inside the block has no earlier state, so it shows at its frame at
    // once: centre (20, 20) for a 20×20 frame at (10, 10).
    EXPECT_FALSE(made->hasAnimations());
    EXPECT_EQ(made->presentationCenter(), Point(20, 20));
}
