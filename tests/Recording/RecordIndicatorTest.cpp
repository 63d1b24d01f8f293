/*
 * Checks the recording indicator: how it looks and takes touches at rest, and how its blinking and
 * pressed looks hand over to each other. Each case places a 24-point indicator at (12, 12) in the
 * screen's root view and steps the clock with run().
 */
#include "Recording/RecordIndicator.h"
#include "Screens/Utilities/ViewUtilities.h"

#include "ui/KeyframeAnimation.h"

#include "tests/Screens/ScreenFixture.h"

namespace tessaly {
namespace {

class RecordIndicatorTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // The 12-point corner radius expected below is half of this 24-point side.
        indicator = std::make_shared<RecordIndicatorView>(ui::Rect(12, 12, 24, 24));
        root->view()->addSubview(indicator);
    }
    std::shared_ptr<RecordIndicatorView> indicator;
};

TEST_F(RecordIndicatorTest, AtRestItIsTransparentDisabledAndRound) {
    EXPECT_EQ(indicator->backgroundColor().alpha, 0);
    EXPECT_FALSE(indicator->isEnabled());
    EXPECT_EQ(indicator->cornerRadius(), 12);
    EXPECT_TRUE(indicator->clipsToBounds());
    // Disabled, it takes no touch even inside its bounds: the view beneath gets it.
    EXPECT_EQ(window->hitTest({24, 24}, nullptr), root->view());
}

// The points are in the indicator's own coordinates. The touch area spans -15 to 39 on both axes,
// so -10 and 38.9 fall inside while -16 and 40 fall outside.
TEST_F(RecordIndicatorTest, TouchAreaReachesFifteenPointsOut) {
    indicator->setEnabled(true);
    EXPECT_TRUE(indicator->pointInside({-10, 12}, nullptr));
    EXPECT_TRUE(indicator->pointInside({34, 38.9}, nullptr));
    EXPECT_FALSE(indicator->pointInside({-16, 12}, nullptr));
    EXPECT_FALSE(indicator->pointInside({12, 40}, nullptr));
}

TEST_F(RecordIndicatorTest, BlinksPressesDarkerAndReturnsToBlinking) {
    indicator->startBlinking();
    EXPECT_TRUE(indicator->isBlinking);
    EXPECT_TRUE(indicator->isEnabled());
    run(0.85);
    EXPECT_NEAR(indicator->backgroundColor().alpha, 1, 1e-6);
    indicator->setHighlighted(true);
    // Pressing removes the blink animation at once, and releasing brings it back within 0.25 s.
    EXPECT_FALSE(ui::hasKeyframeAnimation(*indicator));
    run(0.25);
    EXPECT_EQ(indicator->backgroundColor(), multipliedBrightness(indicator->color, 0.6));
    EXPECT_EQ(indicator->transform(), ui::AffineTransform::scale(0.9, 0.9));
    indicator->setHighlighted(false);
    run(0.25);
    EXPECT_TRUE(ui::hasKeyframeAnimation(*indicator));
}

// Blinking on one indicator does not carry over to an indicator made while it blinks.
TEST_F(RecordIndicatorTest, NewIndicatorDuringATakeStaysTransparent) {
    indicator->startBlinking();
    auto replacement = std::make_shared<RecordIndicatorView>(ui::Rect(12, 12, 24, 24));
    root->view()->addSubview(replacement);
    run(0.85);
    EXPECT_EQ(replacement->backgroundColor().alpha, 0);
    EXPECT_FALSE(replacement->isEnabled());
}

} // namespace
} // namespace tessaly
