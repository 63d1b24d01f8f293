/*
 * Tests the small screen helpers: toast panels in the key window, delayed alerts and action sheets
 * on the top controller, two colour derivations, and the blinking record indicator. The fixture
 * puts a plain root controller in the window on the manual clock and clears the main queue and the
 * haptic counts before each test. `run` advances the clock, then drains the due queue items, ticks
 * the display links and steps the animations once, in that order. `toasts` finds toast panels
 * among the window's direct subviews, and `haptics` counts only error notification signals.
 */
#include "Recording/RecordIndicator.h"
#include "Screens/Toast.h"
#include "Screens/Utilities/ViewUtilities.h"

#include "foundation/DispatchQueue.h"
#include "ui/DisplayLink.h"
#include "ui/HapticFeedback.h"
#include "ui/KeyframeAnimation.h"
#include "ui/Label.h"
#include "ui/ViewController.h"

#include "tests/ui/UiTestSupport.h"

#include <algorithm>

namespace tessaly {
namespace {

class ScreenHelpersTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        foundation::DispatchQueue::main().removeAllPending();
        ui::NotificationFeedbackGenerator::resetCounts();
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
    }
    void TearDown() override {
        foundation::DispatchQueue::main().removeAllPending();
        ui::DisplayLink::removeAll();
        UiTest::TearDown();
    }
    void run(double seconds) {
        advance(seconds);
        foundation::DispatchQueue::main().runDue();
        ui::DisplayLink::tickAll(clock->now(), 1.0 / 60);
        ui::Animator::shared().step(clock->now());
    }
    std::vector<std::shared_ptr<Toast::View>> toasts() {
        std::vector<std::shared_ptr<Toast::View>> found;
        for (auto& v : window->subviews())
            if (auto t = std::dynamic_pointer_cast<Toast::View>(v)) found.push_back(t);
        return found;
    }
    unsigned haptics() {
        return ui::NotificationFeedbackGenerator::signalCount(ui::NotificationFeedbackType::error);
    }

    std::shared_ptr<ui::ViewController> root;
};

TEST_F(ScreenHelpersTest, ToastHapticRule) {
    struct Case {
        const char* text;
        std::optional<bool> flag;
        bool haptic;
    };
    // Whether an error haptic fires depends on both the text and the optional flag, as each row
    // records. The text "An Error here" gives a haptic with no flag but none with false.
    for (auto c : {Case{"Audio is muted", std::nullopt, false}, Case{"Unable to load", false, true},
                   Case{"An Error here", std::nullopt, true}, Case{"An Error here", false, false},
                   Case{"All fine", true, true}}) {
        // The counts are reset for each row, so each toast is measured on its own.
        ui::NotificationFeedbackGenerator::resetCounts();
        Toast::show(c.text, c.flag);
        EXPECT_EQ(haptics(), c.haptic ? 1u : 0u) << c.text;
    }
}

TEST_F(ScreenHelpersTest, ToastDropsInStaysThreeSecondsAndLeaves) {
    // The leading spaces and the trailing newline are trimmed from the shown text.
    Toast::show("  Audio is muted\n");
    auto shown = toasts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->text(), "Audio is muted");
    // The panel sits 8 points from the top, centred on the 800-point window, and starts fully
    // transparent before it fades in.
    EXPECT_EQ(shown[0]->frame().origin.y, 8);
    EXPECT_NEAR(shown[0]->frame().midX(), 400, 0.5);
    EXPECT_EQ(shown[0]->presentationAlpha(), 0);
    run(0.5);
    EXPECT_EQ(shown[0]->presentationAlpha(), 1);
    // At 2.9 s the panel is still shown.
    run(2.4);
    EXPECT_EQ(toasts().size(), 1u);
    // These are two separate steps. The first passes the 3-second mark, where the queued hide can
    // run and start the leave animation, and the second steps the animator past the end of that
    // animation.
    run(0.3);
    run(0.3);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(ScreenHelpersTest, LongToastWrapsInsideTheSidesAndATapHidesIt) {
    // A 400-character word cannot fit on one line, so the text must break and the panel must grow
    // taller than two lines of its font, while staying 24 points inside each side.
    Toast::show(std::string(400, 'x') + " " + std::string(10, 'y') + "\ninner line");
    auto panel = toasts().at(0);
    EXPECT_GE(panel->frame().minX(), 24);
    EXPECT_LE(panel->frame().maxX(), 800 - 24);
    EXPECT_NE(panel->text().find('\n'), std::string::npos);
    EXPECT_GT(panel->frame().height(), 2 * panel->label()->font().size);
    run(0.5);
    ui::Point p = panel->frame().center();
    touches({{1, ui::TouchPhase::began, p}});
    touches({{1, ui::TouchPhase::ended, p}});
    run(0.3);
    EXPECT_TRUE(toasts().empty());
    run(3); // the 3 s hide of a removed panel changes nothing
    EXPECT_TRUE(toasts().empty());
}

TEST_F(ScreenHelpersTest, ToastLeavesOnATapOrAnUpwardSwipeOnly) {
    struct Case {
        const char* name;
        double dx, dy, seconds;
        bool hides;
    };
    // Only a tap or a quick upward swipe dismisses the panel. 60 points up in 0.15 s hides it, but
    // the same 60 points over 1 s does not, and neither do downward or sideways swipes.
    for (auto c : {Case{"tap", 0, 0, 0.1, true}, Case{"swipe up", 4, -60, 0.15, true},
                   Case{"swipe down", 0, 60, 0.15, false}, Case{"swipe left", -80, 0, 0.15, false},
                   Case{"slow drag up", 0, -60, 1.0, false}}) {
        foundation::DispatchQueue::main().removeAllPending(); // only the gesture may hide it
        Toast::show("Audio is muted");
        auto panel = toasts().at(0);
        run(0.5);
        ui::Point p = panel->frame().center();
        touches({{1, ui::TouchPhase::began, p}});
        clock->advance(c.seconds);
        touches({{1, ui::TouchPhase::ended, {p.x + c.dx, p.y + c.dy}}});
        run(0.3);
        EXPECT_EQ(toasts().empty(), c.hides) << c.name;
        // Each case removes its panel, so `toasts().at(0)` in the next case finds the new one.
        panel->removeFromSuperview();
    }
}

TEST_F(ScreenHelpersTest, NoKeyWindowNoToastButTheHapticRuleHolds) {
    // With no shared application there is no key window to show the toast in. The haptic still
    // fires, and nothing is queued on the main queue.
    ui::Application::setShared(nullptr);
    Toast::show("Unable to start audio");
    EXPECT_EQ(haptics(), 1u);
    EXPECT_TRUE(foundation::DispatchQueue::main().nextDeadline() == std::nullopt);
}

TEST_F(ScreenHelpersTest, AlertsArePresentedOnTheTopControllerAfterAShortDelay) {
    // Alerts are not presented at once. After 0.06 s the first is on the root and the second is
    // stacked on the first, which makes the second the top controller.
    showAlert("First", std::string("Title"));
    showAlert("Second");
    EXPECT_EQ(root->presentedViewController(), nullptr);
    run(0.06);
    auto first = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->message(), "First");
    EXPECT_EQ(first->title(), "Title");
    ASSERT_EQ(first->actions().size(), 1u);
    // Given only a message and a title, the alert gets a single OK action.
    EXPECT_EQ(first->actions()[0].title, okActionTitle);
    auto second = std::dynamic_pointer_cast<ui::AlertController>(first->presentedViewController());
    ASSERT_TRUE(second);
    EXPECT_EQ(topViewController(), second);
    // Starting from a null controller, topViewController returns null.
    EXPECT_EQ(topViewController(nullptr), nullptr);
}

TEST_F(ScreenHelpersTest, ActionSheetPutsTheActionFirstAndRunsTheChosenHandler) {
    std::string chosen;
    // Cancel is passed first, yet the sheet lists the destructive action first. The sheet is
    // anchored on the root view, and choosing index 0 runs the Delete handler.
    showActionSheet("Delete recording?", nullptr,
                    {"Cancel", ui::AlertActionStyle::cancel, [&](auto&) { chosen = "Cancel"; }},
                    {"Delete", ui::AlertActionStyle::destructive, [&](auto&) { chosen = "Delete"; }});
    auto sheet = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->preferredStyle(), ui::AlertControllerStyle::actionSheet);
    EXPECT_EQ(sheet->actions()[0].title, "Delete");
    EXPECT_EQ(sheet->actions()[1].title, "Cancel");
    EXPECT_EQ(sheet->sourceView.lock(), root->view());
    sheet->chooseAction(0);
    EXPECT_EQ(chosen, "Delete");
}

TEST_F(ScreenHelpersTest, ColourDerivations) {
    ui::Color pink = ui::Color::systemPink();
    // multipliedBrightness scales red, green and blue by the factor and keeps alpha, so white 0.5
    // at a factor of 0.5 becomes white 0.25.
    ui::Color darker = multipliedBrightness(pink, 0.6);
    EXPECT_NEAR(darker.red, pink.red * 0.6, 1e-9);
    EXPECT_NEAR(darker.green, pink.green * 0.6, 1e-9);
    EXPECT_NEAR(darker.blue, pink.blue * 0.6, 1e-9);
    EXPECT_EQ(darker.alpha, pink.alpha);
    // withHSBAlpha keeps red and blue unchanged here and replaces alpha with 0.25.
    ui::Color faded = withHSBAlpha(pink, 0.25);
    EXPECT_NEAR(faded.red, pink.red, 1e-9);
    EXPECT_NEAR(faded.blue, pink.blue, 1e-9);
    EXPECT_EQ(faded.alpha, 0.25);
    EXPECT_EQ(multipliedBrightness(ui::Color::white(0.5), 0.5), ui::Color::white(0.25));
}

class RecordIndicatorTest : public ScreenHelpersTest {
protected:
    void SetUp() override {
        ScreenHelpersTest::SetUp();
        // A 24-point square at (12, 12), so a corner radius of 12 makes it a circle.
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

TEST_F(RecordIndicatorTest, TouchAreaReachesFifteenPointsOut) {
    // pointInside takes the indicator's own coordinates, where the bounds run from 0 to 24. The
    // touch area reaches 15 beyond them, from −15 to 39, so −10 and 38.9 are inside while −16 and
    // 40 are not.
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
    // After 0.85 s of blinking the fill is at full alpha.
    run(0.85);
    EXPECT_NEAR(indicator->backgroundColor().alpha, 1, 1e-6);
    indicator->setHighlighted(true);
    // Pressing stops the blink animation. After 0.25 s the fill is the colour at 60% brightness
    // and the view is scaled to 90%, and releasing brings the blink back.
    EXPECT_FALSE(ui::hasKeyframeAnimation(*indicator));
    run(0.25);
    EXPECT_EQ(indicator->backgroundColor(), multipliedBrightness(indicator->color, 0.6));
    EXPECT_EQ(indicator->transform(), ui::AffineTransform::scale(0.9, 0.9));
    indicator->setHighlighted(false);
    run(0.25);
    EXPECT_TRUE(ui::hasKeyframeAnimation(*indicator));
}

TEST_F(RecordIndicatorTest, NewIndicatorDuringATakeStaysTransparent) {
    indicator->startBlinking();
    // A second indicator made while a take is blinking does not join the blink. It stays
    // transparent and disabled.
    auto replacement = std::make_shared<RecordIndicatorView>(ui::Rect(12, 12, 24, 24));
    root->view()->addSubview(replacement);
    run(0.85);
    EXPECT_EQ(replacement->backgroundColor().alpha, 0);
    EXPECT_FALSE(replacement->isEnabled());
}

} // namespace
} // namespace tessaly
