/*
 * Checks the view helpers. Alerts appear after a short delay and stack on the topmost presented
 * controller. An action sheet lists its destructive action first and runs the handler that was
 * chosen. Two colour helpers are checked as well: one scales brightness and one replaces alpha.
 */
#include "Screens/Utilities/ViewUtilities.h"

#include "tests/Screens/ScreenFixture.h"

namespace tessaly {
namespace {

using ScreenHelpersTest = ScreenFixture;

TEST_F(ScreenHelpersTest, AlertsArePresentedOnTheTopControllerAfterAShortDelay) {
    showAlert("First", std::string("Title"));
    showAlert("Second");
    // Nothing is presented right away; the alerts appear after 0.06 s.
    EXPECT_EQ(root->presentedViewController(), nullptr);
    run(0.06);
    auto first = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->message(), "First");
    EXPECT_EQ(first->title(), "Title");
    ASSERT_EQ(first->actions().size(), 1u);
    EXPECT_EQ(first->actions()[0].title, okActionTitle);
    // The second alert is presented on top of the first, so it becomes the top controller. With a
    // null start, topViewController returns null.
    auto second = std::dynamic_pointer_cast<ui::AlertController>(first->presentedViewController());
    ASSERT_TRUE(second);
    EXPECT_EQ(topViewController(), second);
    EXPECT_EQ(topViewController(nullptr), nullptr);
}

TEST_F(ScreenHelpersTest, ActionSheetPutsTheActionFirstAndRunsTheChosenHandler) {
    std::string chosen;
    // Cancel is passed first, but the sheet lists Delete first.
    showActionSheet("Delete recording?", nullptr,
                    {"Cancel", ui::AlertActionStyle::cancel, [&](auto&) { chosen = "Cancel"; }},
                    {"Delete", ui::AlertActionStyle::destructive, [&](auto&) { chosen = "Delete"; }});
    auto sheet = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->preferredStyle(), ui::AlertControllerStyle::actionSheet);
    EXPECT_EQ(sheet->actions()[0].title, "Delete");
    EXPECT_EQ(sheet->actions()[1].title, "Cancel");
    // The sheet is anchored to the root controller's view.
    EXPECT_EQ(sheet->sourceView.lock(), root->view());
    sheet->chooseAction(0);
    EXPECT_EQ(chosen, "Delete");
}

TEST_F(ScreenHelpersTest, ColourDerivations) {
    ui::Color pink = ui::Color::systemPink();
    // Each of red, green and blue is scaled by 0.6, and alpha is kept.
    ui::Color darker = multipliedBrightness(pink, 0.6);
    EXPECT_NEAR(darker.red, pink.red * 0.6, 1e-9);
    EXPECT_NEAR(darker.green, pink.green * 0.6, 1e-9);
    EXPECT_NEAR(darker.blue, pink.blue * 0.6, 1e-9);
    EXPECT_EQ(darker.alpha, pink.alpha);
    // Red and blue are kept, and alpha becomes 0.25.
    ui::Color faded = withHSBAlpha(pink, 0.25);
    EXPECT_NEAR(faded.red, pink.red, 1e-9);
    EXPECT_NEAR(faded.blue, pink.blue, 1e-9);
    EXPECT_EQ(faded.alpha, 0.25);
    // A grey of 0.5 at half brightness becomes 0.25.
    EXPECT_EQ(multipliedBrightness(ui::Color::white(0.5), 0.5), ui::Color::white(0.25));
}

} // namespace
} // namespace tessaly
