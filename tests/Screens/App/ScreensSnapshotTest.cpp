#include "Screens/App/MenuView.h"
#include "Screens/Settings/SettingsTextButton.h"
#include "Screens/Settings/SettingsView.h"
#include "tests/Screens/PanelFixture.h"
#include "tests/Screens/WindowSnapshot.h"

#include <optional>

namespace tessaly {
namespace {

// The open menu, the settings page and an open popup over a keyboard of the generated key images,
// drawn by the headless back-end into small PNGs in the test's folder ("screens_*.png").
class ScreensSnapshotTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        drawn.emplace(window, ui::Size{640, 360});
        makeScreenKeyboard();
        menu = MenuView::make({-200, 0, 200, 360});
        host->addSubview(menu);
        frames(0.5);
    }
    void TearDown() override {
        drawn.reset();
        PanelFixture::TearDown();
    }
    void snapshot(const std::string& name) {
        frames(1);
        drawn->write(name, 2000);
    }
    unsigned at(double x, double y) const { return drawn->at(x, y); }
    int darkPixels(double y, double fromX, double toX) const { return drawn->darkPixels(y, fromX, toX); }

    std::optional<WindowSnapshot> drawn;
    std::shared_ptr<MenuView> menu;
};

TEST_F(ScreensSnapshotTest, OpenMenu) {
    drawn->draw();
    const unsigned keyAlone = at(500, 330);
    tapHandle(*menu);
    snapshot("screens_menu.png");
    // The panel is light; the keyboard beside it is dimmed.
    EXPECT_GT(brightness(at(150, 20)), 700);
    EXPECT_LT(brightness(at(500, 330)), brightness(keyAlone) * 0.5);
    // Titles in the four rows (the logo round(0.78 x 200) high, rows of 40 from there), none below.
    for (double row = 0; row < 4; ++row)
        EXPECT_GT(darkPixels(156 + 20 + 40 * row, 26, 180), 3) << row;
    EXPECT_EQ(darkPixels(345, 26, 180), 0);
}

TEST_F(ScreensSnapshotTest, SettingsPage) {
    auto page = MenuScreenView::show<SettingsView>();
    snapshot("screens_settings.png");
    // The header's title in the middle, "Back" at the left in pink.
    EXPECT_GT(darkPixels(20, 280, 360), 5);
    bool pink = false;
    for (double x = 10; x < 60; ++x)
        if (channel(at(x, 20), 16) > 200 && channel(at(x, 20), 8) < 120) pink = true;
    EXPECT_TRUE(pink);
    // "Show scrollbar" on: a pink track; "Glissando instead of scroll" off: a light grey one.
    const unsigned on = at(640 - 26 - 51 + 8, 40 + 50 + 25), off = at(640 - 26 - 51 + 40, 40 + 100 + 25);
    EXPECT_GT(channel(on, 16), 200);
    EXPECT_LT(channel(on, 8), 120);
    EXPECT_NEAR(channel(off, 16), channel(off, 8), 12);
    // Text rows show their value at the right: "Key labels" is "Only C, plain".
    EXPECT_GT(darkPixels(40 + 250 + 25, 490, 595), 5);
}

TEST_F(ScreensSnapshotTest, OpenPopup) {
    auto page = MenuScreenView::show<SettingsView>();
    frames(1);
    auto& row = dynamic_cast<SettingsTextButton&>(*page->rows()[5]); // "Key labels"
    tap(row, {300, 25});
    snapshot("screens_popup.png");
    // A light list of 4 rows (184 high) in the middle, 320 wide, over the dimmed page.
    EXPECT_GT(brightness(at(320, 180)), 700);
    EXPECT_LT(brightness(at(100, 180)), 400);
    EXPECT_LT(brightness(at(320, 180 - 92 - 4)), 400);
    EXPECT_GT(brightness(at(320, 180 - 92 + 4)), 700);
    // Row 1 ("Only C, plain", checked) carries the checked mark at its right end.
    bool mark = false;
    for (double x = 480 - 26 - 22; x < 480 - 26; ++x)
        if (brightness(at(x, 88 + 12 + 40 + 20)) < 600) mark = true;
    EXPECT_TRUE(mark);
}

} // namespace
} // namespace tessaly
