/*
 * Checks Toast::show: when it fires an error haptic, and how its panel behaves on screen. The
 * panel shows trimmed text 8 points from the top, centred, and fades in over 0.5 s. It stays about
 * three seconds and then leaves. Long text wraps inside side margins. Only a tap or a quick upward
 * swipe removes the panel early, and with no shared application no panel appears while the haptic
 * still follows its rule.
 */
#include "Screens/Toast.h"

#include "foundation/DispatchQueue.h"
#include "ui/HapticFeedback.h"
#include "ui/Label.h"

#include "tests/Screens/ScreenFixture.h"

namespace tessaly {
namespace {

class ScreenHelpersTest : public ScreenFixture {
protected:
    // Collects the toast panels among the window's direct subviews.
    std::vector<std::shared_ptr<Toast::View>> toasts() {
        std::vector<std::shared_ptr<Toast::View>> found;
        for (auto& v : window->subviews())
            if (auto t = std::dynamic_pointer_cast<Toast::View>(v)) found.push_back(t);
        return found;
    }
    // Counts error haptics since the last reset.
    unsigned haptics() {
        return ui::NotificationFeedbackGenerator::signalCount(ui::NotificationFeedbackType::error);
    }
};

TEST_F(ScreenHelpersTest, ToastHapticRule) {
    struct Case {
        const char* text;
        std::optional<bool> flag;
        bool haptic;
    };
    // The expected haptic depends on both the text and the optional flag, case by case: the same
    // "An Error here" fires one with no flag and none with false.
    for (auto c : {Case{"Audio is muted", std::nullopt, false}, Case{"Unable to load", false, true},
                   Case{"An Error here", std::nullopt, true}, Case{"An Error here", false, false},
                   Case{"All fine", true, true}}) {
        ui::NotificationFeedbackGenerator::resetCounts();
        Toast::show(c.text, c.flag);
        EXPECT_EQ(haptics(), c.haptic ? 1u : 0u) << c.text;
    }
}

TEST_F(ScreenHelpersTest, ToastDropsInStaysThreeSecondsAndLeaves) {
    // Leading spaces and the trailing newline are trimmed from the shown text.
    Toast::show("  Audio is muted\n");
    auto shown = toasts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->text(), "Audio is muted");
    EXPECT_EQ(shown[0]->frame().origin.y, 8);
    EXPECT_NEAR(shown[0]->frame().midX(), 400, 0.5);
    EXPECT_EQ(shown[0]->presentationAlpha(), 0);
    // Opacity is 1 after 0.5 s and the panel is still there at 2.9 s. It is gone by 3.5 s.
    run(0.5);
    EXPECT_EQ(shown[0]->presentationAlpha(), 1);
    run(2.4);
    EXPECT_EQ(toasts().size(), 1u);
    run(0.3);
    run(0.3);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(ScreenHelpersTest, LongToastWrapsInsideTheSidesAndATapHidesIt) {
    // The 400-character word is wider than the screen, so the text has to break inside the
    // 24-point margins.
    Toast::show(std::string(400, 'x') + " " + std::string(10, 'y') + "\ninner line");
    auto panel = toasts().at(0);
    EXPECT_GE(panel->frame().minX(), 24);
    EXPECT_LE(panel->frame().maxX(), 800 - 24);
    EXPECT_NE(panel->text().find('\n'), std::string::npos);
    // More than two lines' height shows the text wrapped.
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
    for (auto c : {Case{"tap", 0, 0, 0.1, true}, Case{"swipe up", 4, -60, 0.15, true},
                   Case{"swipe down", 0, 60, 0.15, false}, Case{"swipe left", -80, 0, 0.15, false},
                   Case{"slow drag up", 0, -60, 1.0, false}}) {
        // Clearing the queue removes the timed hide, so only the gesture can make the panel leave.
        foundation::DispatchQueue::main().removeAllPending(); // only the gesture may hide it
        Toast::show("Audio is muted");
        auto panel = toasts().at(0);
        run(0.5);
        ui::Point p = panel->frame().center();
        touches({{1, ui::TouchPhase::began, p}});
        // The gesture's speed comes from the clock advanced between touch-down and lift. A
        // 60-point upward swipe hides the panel in 0.15 s but not over 1 s.
        clock->advance(c.seconds);
        touches({{1, ui::TouchPhase::ended, {p.x + c.dx, p.y + c.dy}}});
        run(0.3);
        EXPECT_EQ(toasts().empty(), c.hides) << c.name;
        // The panel is removed so the next case finds exactly one toast at index 0.
        panel->removeFromSuperview();
    }
}

TEST_F(ScreenHelpersTest, NoKeyWindowNoToastButTheHapticRuleHolds) {
    // Without a shared application there is no window to show in, so the haptic fires but no hide
    // is ever scheduled.
    ui::Application::setShared(nullptr);
    Toast::show("Unable to start audio");
    EXPECT_EQ(haptics(), 1u);
    EXPECT_TRUE(foundation::DispatchQueue::main().nextDeadline() == std::nullopt);
}

} // namespace
} // namespace tessaly
