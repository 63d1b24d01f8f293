/*
 * Tests the sliding menu page shown over the keyboard in an 800 × 600 view. It checks how the page
 * is added in front of the other views with a dimming overlay, how its header is laid out, and how
 * a back tap or a back swipe dismisses it. `showPage` opens a page and runs a second of frames, so
 * the page has fully slid in before a gesture starts. One test checks that a page opened while the
 * side panel closes takes over that panel's overlay.
 */
#include "Screens/MenuScreenView.h"
#include "Screens/BackGestureRecognizer.h"
#include "Screens/BaseMenuView.h"
#include "Screens/DarknessView.h"
#include "tests/Screens/PanelFixture.h"

#include "ui/Label.h"

namespace tessaly {
namespace {

// A page over the keyboard of the 800 × 600 view.
class MenuScreenViewTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        makeScreenKeyboard();
    }
    std::shared_ptr<MenuScreenView> showPage() {
        auto page = MenuScreenView::show<MenuScreenView>("Recordings");
        frames(1);
        return page;
    }
    // x is 0 once the page has fully slid in. A negative x means the page is being pushed off to
    // the left.
    double x(const std::shared_ptr<MenuScreenView>& page) const { return page->frame().origin.x; }
    std::shared_ptr<ui::View> overlay() const { return darknessView(*host); }
};

TEST_F(MenuScreenViewTest, APageSlidesInWithItsHeaderOverTheOverlay) {
    auto page = MenuScreenView::show<MenuScreenView>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->superview(), host.get());
    EXPECT_EQ(host->subviews().back(), page);
    EXPECT_EQ(page->title(), "Menu");
    EXPECT_EQ(page->titleLabel()->text(), "Menu");
    EXPECT_EQ(page->backButton()->currentTitle(), "Back");
    EXPECT_EQ(page->backButton()->frame(), ui::Rect(0, 0, 100, 40));
    EXPECT_EQ(page->titleLabel()->frame(), ui::Rect(0, 0, 800, 40));
    // The title label spans the whole header and covers the back button, so it must not take
    // touches, or the tap at (40, 20) would never reach the button.
    EXPECT_FALSE(page->titleLabel()->isUserInteractionEnabled());
    ASSERT_TRUE(overlay());
    EXPECT_EQ(overlay()->alpha(), 1);
    frames(0.55);
    EXPECT_EQ(x(page), 0);
    // Back: the overlay fades out and both leave.
    down(1, {40, 20});
    up(1, {40, 20});
    frames(0.6);
    EXPECT_FALSE(page->superview());
    EXPECT_FALSE(overlay());
}

TEST_F(MenuScreenViewTest, APageOpenedFromTheOpenPanelTakesItsOverlayOver) {
    // The panel starts just off the left edge and is 216 points wide.
    auto panel = std::make_shared<BaseMenuView>(ui::Rect(-216, 0, 216, 600));
    host->addSubview(panel);
    panel->addDarknessView();
    panel->open();
    frames(1);
    auto menuOverlay = overlay();
    ASSERT_TRUE(menuOverlay);
    // Closing without animation and then showing a page right away must hand the existing overlay
    // to the page, not fade it out and make a new one.
    panel->close(false);
    auto page = MenuScreenView::show<MenuScreenView>("Settings");
    frames(0.05);
    EXPECT_EQ(overlay(), menuOverlay);
    EXPECT_GT(menuOverlay->presentationAlpha(), 0.95); // no flash
    frames(1);
    EXPECT_EQ(overlay(), menuOverlay);
    page->hide();
    frames(1);
    EXPECT_FALSE(overlay());
}

TEST_F(MenuScreenViewTest, BackSwipeStartsOnlyAtTheEdges) {
    struct Case {
        double startX;
        bool follows;
    };
    // Only starts near an edge follow the finger. Starts 20 from the left and 30 from the right
    // follow it, while starts 30 from the left and 41 from the right do not.
    for (auto c : {Case{30, false}, Case{20, true}, Case{800 - 30, true}, Case{800 - 41, false}}) {
        SCOPED_TRACE(c.startX);
        auto page = showPage();
        double direction = c.startX < 400 ? 1 : -1; // towards the middle
        down(1, {c.startX, 300});
        ui::Point p{c.startX, 300};
        // Ten moves of 4 points every 20 ms give 40 points at 200 points a second, towards the
        // middle.
        for (int i = 0; i < 10; ++i) {
            clock->advance(0.02);
            p.x += direction * 4;
            move(1, p);
        }
        if (c.follows)
            EXPECT_LT(x(page), -20);
        else
            EXPECT_EQ(x(page), 0);
        // The 0.2 s pause before lifting leaves no speed to fling with, and 40 of 800 points is
        // far short of the distance that hides the page.
        clock->advance(0.2);
        up(1, p);
        frames(1);
        EXPECT_TRUE(page->superview()); // a slow short swipe springs back
        EXPECT_EQ(x(page), 0);
        page->hide();
        frames(1);
    }
}

TEST_F(MenuScreenViewTest, ReleasedBackSwipeHidesPastThirtyPercentOrOnAnInwardFling) {
    struct Case {
        const char* what;
        double startX, step; // points every 10 ms
        double pushTo;       // slow swipes: the page's x at the release, as a share of its width
        bool hides;
    };
    // A slow release hides the page only past 30% of the 800-point width, which is 240 points. A
    // quick release hides it at 500 points a second but not at 300, and only when moving inward
    // from its starting edge, so a rightward flick starting at 770 keeps the page.
    const Case cases[] = {
        {"slow from the left to -0.31", 10, 2, -0.31, true},
        {"slow from the left to -0.29", 10, 2, -0.29, false},
        {"flick right from the left at 500/s", 10, 5, 0, true},
        {"push right from the left at 300/s", 10, 3, 0, false},
        {"flick left from the right at 500/s", 790, -5, 0, true},
        {"push left from the right at 300/s", 790, -3, 0, false},
        {"flick right from the right edge at 500/s", 770, 5, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto page = showPage();
        ui::Point p{c.startX, 300};
        down(1, p);
        if (c.pushTo < 0) {
            // 2 points every 10 ms until the page stands at its mark, then a rest.
            while (x(page) > c.pushTo * 800) {
                clock->advance(0.01);
                p.x += c.step;
                move(1, p);
            }
            clock->advance(0.2);
        } else {
            // Six moves 10 ms apart set the speed: 5 points every 10 ms is 500 points a second.
            for (int i = 0; i < 6; ++i) {
                clock->advance(0.01);
                p.x += c.step;
                move(1, p);
            }
            clock->advance(0.01);
        }
        up(1, p);
        frames(1);
        EXPECT_EQ(!page->superview(), c.hides);
        if (page->superview()) {
            EXPECT_EQ(x(page), 0);
            page->hide();
            frames(1);
        }
    }
}

TEST_F(MenuScreenViewTest, WithoutAControllerNoPageIsShown) {
    // With no current view controller, show returns null.
    resetCurrentViewController();
    EXPECT_FALSE(MenuScreenView::show<MenuScreenView>());
}

} // namespace
} // namespace tessaly
