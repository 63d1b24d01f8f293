// Push buttons, the sustain pedal and the hit rectangle of buttons, driven through the application.
#include "Keyboard/ButtonHitTestRect.h"
#include "Keyboard/PushableButton.h"
#include "Keyboard/SustainPedalView.h"
#include "KeyboardTestSupport.h"
#include "ui/Image.h"

#include <vector>

namespace tessaly {
namespace {

using ui::TouchPhase;

// a is the horizontal scale entry of the matrix; the button shrinks evenly, so that one entry
// gives the scale these tests compare.
double scaleOf(const ui::AffineTransform& t) {
    return t.a;
}

// A view that writes down which touch calls reach it.
class TouchLog : public ui::View {
public:
    using ui::View::View;
    void touchesBegan(const ui::TouchSet& t, ui::Event* e) override { log.push_back({"began", t, e}); }
    void touchesMoved(const ui::TouchSet& t, ui::Event* e) override { log.push_back({"moved", t, e}); }
    void touchesEnded(const ui::TouchSet& t, ui::Event* e) override { log.push_back({"ended", t, e}); }
    void touchesCancelled(const ui::TouchSet& t, ui::Event* e) override {
        log.push_back({"cancelled", t, e});
    }
    // One received call: its phase name, a copy of the touch set, and the event pointer so the
    // tests can check it was passed on.
    struct Call {
        std::string phase;
        ui::TouchSet touches;
        ui::Event* event;
    };
    std::vector<Call> log;
};

class ButtonsTest : public KeyboardTest {
protected:
    void TearDown() override {
        // SustainPedalView::make installs each new pedal as the shared one, so clearing it here
        // keeps one test's pedal from showing up as shared in the next.
        SustainPedalView::resetShared();
        KeyboardTest::TearDown();
    }
};

TEST_F(ButtonsTest, TapShrinksTheButtonWithASpringAndLetsItSpringBack) {
    auto button = std::make_shared<PushableButton>(ui::Rect(100, 100, 44, 44));
    window->addSubview(button);
    EXPECT_FALSE(button->adjustsImageWhenHighlighted());

    touches({{1, TouchPhase::began, {120, 120}}});
    // The model transform jumps to 0.93 at once, while the presentation layer animates toward it.
    EXPECT_DOUBLE_EQ(scaleOf(button->transform()), 0.93);
    advance(0.05);
    const double midway = scaleOf(button->presentationTransform());
    EXPECT_LT(midway, 1.0);
    // After 0.05 s the spring is still moving; the lower bound allows it to overshoot below 0.93
    // by up to 0.05.
    EXPECT_GT(midway, 0.93 - 0.05);
    advance(0.5);
    // Half a second later the spring has settled on the pressed scale.
    EXPECT_NEAR(scaleOf(button->presentationTransform()), 0.93, 1e-9);

    touches({{1, TouchPhase::ended, {120, 120}}});
    EXPECT_DOUBLE_EQ(scaleOf(button->transform()), 1.0);
    advance(0.5);
    EXPECT_NEAR(scaleOf(button->presentationTransform()), 1.0, 1e-9);
}

TEST_F(ButtonsTest, CancelledTouchRunsTheReleaseLikeALift) {
    auto button = std::make_shared<PushableButton>(ui::Rect(100, 100, 44, 44));
    window->addSubview(button);
    touches({{1, TouchPhase::began, {120, 120}}});
    // The touch leaves the button before it is cancelled, so the cancel alone must restore scale 1
    // and clear the highlight.
    touches({{1, TouchPhase::moved, {300, 300}}});
    touches({{1, TouchPhase::cancelled, {300, 300}}});
    EXPECT_DOUBLE_EQ(scaleOf(button->transform()), 1.0);
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ButtonsTest, PassingTouchesThroughSendsEveryPhaseToTheSuperviewAfterTheButton) {
    // The same five touch calls are sent with and without pass-through; only with it does the
    // panel behind the button see them.
    for (bool pass : {true, false}) {
        SCOPED_TRACE(pass);
        auto panel = std::make_shared<TouchLog>(ui::Rect(0, 0, 400, 400));
        auto button = std::make_shared<PushableButton>(ui::Rect(100, 100, 44, 44));
        button->passTouchesThrough = pass;
        panel->addSubview(button);
        window->addSubview(panel);
        touches({{1, TouchPhase::began, {120, 120}}});
        touches({{1, TouchPhase::moved, {125, 120}}});
        touches({{1, TouchPhase::ended, {125, 120}}});
        touches({{2, TouchPhase::began, {120, 120}}});
        touches({{2, TouchPhase::cancelled, {120, 120}}});
        if (!pass) {
            EXPECT_TRUE(panel->log.empty());
        } else {
            ASSERT_EQ(panel->log.size(), 5u);
            const char* phases[] = {"began", "moved", "ended", "began", "cancelled"};
            for (size_t i = 0; i < 5; ++i) {
                EXPECT_EQ(panel->log[i].phase, phases[i]);
                ASSERT_EQ(panel->log[i].touches.size(), 1u);
                EXPECT_NE(panel->log[i].event, nullptr);
            }
            // Touch 1 began and ended as the same touch object, so the panel sees one touch
            // followed across its phases.
            EXPECT_EQ(panel->log[0].touches[0], panel->log[2].touches[0]);
        }
        // Taking the panel out leaves the window empty for the next iteration.
        panel->removeFromSuperview();
    }
}

TEST_F(ButtonsTest, HitTestMarginGrowsTheButtonOnAllSidesWhileEnabledAndVisible) {
    auto button = std::make_shared<PushableButton>(ui::Rect(100, 100, 44, 44));
    // The hit rectangle stays zero until a margin is set.
    EXPECT_TRUE(hitTestRect(*button).isZero());
    setHitTestMargin(*button, 10);
    EXPECT_DOUBLE_EQ(hitTestMargin(*button), 10);
    // A margin of 10 on 44 by 44 bounds grows the rectangle to 64 by 64 starting at -10; its far
    // edges at 54 are excluded, so (53, 53) lands inside and (54, 20) does not.
    EXPECT_EQ(hitTestRect(*button), ui::Rect(-10, -10, 64, 64));
    struct Case {
        ui::Point p;
        bool inside;
    };
    for (Case c :
         {Case{{-10, -10}, true}, Case{{53, 53}, true}, Case{{54, 20}, false}, Case{{20, 20}, true}}) {
        SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y);
        EXPECT_EQ(button->pointInside(c.p, nullptr), c.inside);
    }
    // Later size changes leave the rectangle as it was.
    button->setBounds({0, 0, 100, 100});
    EXPECT_EQ(hitTestRect(*button), ui::Rect(-10, -10, 64, 64));
    button->setBounds({0, 0, 44, 44});

    button->setEnabled(false);
    // While disabled the margin is ignored, but the button's own bounds still answer true.
    EXPECT_FALSE(button->pointInside({-10, -10}, nullptr));
    EXPECT_TRUE(button->pointInside({20, 20}, nullptr));
    button->setEnabled(true);
    button->setHidden(true);
    EXPECT_FALSE(button->pointInside({-10, -10}, nullptr));
    window->addSubview(button);
    // Hidden, the button takes no hit even at (95, 95), which lies in its margin in window
    // coordinates, nor at its centre, so the window answers both.
    EXPECT_EQ(window->hitTest({95, 95}, nullptr), window);
    EXPECT_EQ(window->hitTest({120, 120}, nullptr), window);
}

TEST_F(ButtonsTest, OtherButtonsKeepTheirBounds) {
    auto plain = std::make_shared<ui::Button>(ui::Rect(0, 0, 44, 44));
    auto wide = std::make_shared<ui::Button>(ui::Rect(0, 0, 44, 44));
    // The margin also works on a plain ui::Button, while a button without one keeps its own
    // bounds.
    setHitTestMargin(*wide, 10);
    EXPECT_FALSE(plain->pointInside({-5, -5}, nullptr));
    EXPECT_TRUE(wide->pointInside({-5, -5}, nullptr));
}

TEST_F(ButtonsTest, PedalHangsFromTheTopLeftAndReachesSixteenPointsLeft) {
    auto pedal = SustainPedalView::make();
    ASSERT_TRUE(pedal->image());
    const ui::Size size = pedal->image()->size();
    // The pedal sits 16 points in from the left, raised by 7% of its height above the top.
    EXPECT_EQ(pedal->frame(), ui::Rect(16, (0.93 - 1) * size.height, size.width, size.height));
    EXPECT_EQ(SustainPedalView::shared(), pedal);
    const double h = size.height;
    EXPECT_TRUE(pedal->pointInside({-10, h / 2}, nullptr));
    // The hit area reaches 10 points left of the pedal but not 20; the bottom edge at h is
    // excluded, while h - 0.5 is still inside.
    EXPECT_FALSE(pedal->pointInside({-20, h / 2}, nullptr));
    EXPECT_FALSE(pedal->pointInside({size.width / 2, h}, nullptr));
    EXPECT_TRUE(pedal->pointInside({size.width / 2, h - 0.5}, nullptr));

    auto next = SustainPedalView::make();
    EXPECT_EQ(SustainPedalView::shared(), next);
}

// Records the pedal's highlight at each value-changed event.
struct HighlightLog {
    std::vector<bool> seen;
    // Records the highlight as it stands when each valueChanged action fires.
    void attach(SustainPedalView& pedal) {
        pedal.addAction([this](ui::Control& c, ui::Event*) { seen.push_back(c.isHighlighted()); },
                        ui::valueChanged);
    }
};

TEST_F(ButtonsTest, EveryHighlightOfThePedalSendsValueChanged) {
    auto pedal = SustainPedalView::make();
    window->addSubview(pedal);
    HighlightLog log;
    log.attach(*pedal);
    // (30, 20) in window coordinates falls on the pedal, whose frame begins at x 16.
    touches({{1, TouchPhase::began, {30, 20}}});
    ASSERT_FALSE(log.seen.empty());
    EXPECT_TRUE(log.seen.back());
    touches({{1, TouchPhase::moved, {32, 22}}});
    // Moving may or may not report, so only entries after this count must hold the release.
    const size_t whileHeld = log.seen.size();
    touches({{1, TouchPhase::ended, {32, 22}}});
    ASSERT_GT(log.seen.size(), whileHeld);
    EXPECT_FALSE(log.seen.back());
    EXPECT_FALSE(pedal->isHighlighted());
    // Setting the same value again still reports.
    const size_t before = log.seen.size();
    // Setting the value it already has still fires one valueChanged.
    pedal->setHighlighted(false);
    EXPECT_EQ(log.seen.size(), before + 1);
}

TEST_F(ButtonsTest, PedalTakenOutOfTheWindowWhileHeldIsLetGo) {
    auto pedal = SustainPedalView::make();
    window->addSubview(pedal);
    HighlightLog log;
    log.attach(*pedal);
    touches({{1, TouchPhase::began, {30, 20}}});
    ASSERT_TRUE(pedal->isHighlighted());
    // Taking the held pedal out of the window lets it go and reports the release as a final false.
    pedal->removeFromSuperview();
    EXPECT_FALSE(pedal->isHighlighted());
    ASSERT_FALSE(log.seen.empty());
    EXPECT_FALSE(log.seen.back());
    EXPECT_FALSE(SustainPedalView::shared()->isHighlighted());
}

} // namespace
} // namespace tessaly
