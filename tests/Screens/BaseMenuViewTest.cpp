#include "Screens/BaseMenuView.h"
#include "Screens/DarknessView.h"
#include "Screens/MenuButton.h"
#include "tests/Screens/PanelFixture.h"

#include "Keyboard/TouchParams.h"
#include "ui/Time.h"

#include <cmath>

namespace tessaly {
namespace {

// The side panel over one keyboard row filling the 800 × 600 view, closed: 216 wide at x = -216,
// its handle showing from x = -2 to 24.
class BaseMenuViewTest : public PanelFixture {
protected:
    static constexpr double width = 216;

    void SetUp() override {
        PanelFixture::SetUp();
        makeScreenKeyboard();
        panel = std::make_shared<BaseMenuView>(ui::Rect(-width, 0, width, 600));
        row = std::make_shared<MenuButton>("Row", true, ui::Rect(0, 200, width, 40));
        panel->addSubview(row);
        host->addSubview(panel);
    }
    double x() const { return panel->frame().origin.x; }
    ui::Point handleCentre() const {
        ui::Rect h = panel->dragView->frame();
        return panel->convertPoint({h.midX(), h.midY()}, nullptr);
    }
    std::shared_ptr<ui::View> overlay() const { return darknessView(*host); }
    // The last key press this long ago.
    void keyPressed(double secondsAgo) { KeyView::lastPressTime = ui::absoluteTime() - secondsAgo; }

    std::shared_ptr<BaseMenuView> panel;
    std::shared_ptr<MenuButton> row;
};

TEST_F(BaseMenuViewTest, ReleasesOpenCloseOrPeekByTravelSpeedAndTheLastKeyPress) {
    enum class End { open, closed, peek };
    struct Case {
        const char* path;
        double travel;      // finger travel to the right (negative: left)
        double stepEvery;   // seconds between 6-point steps (the speed)
        double keyPressAgo; // at the release
        End end;
    };
    const Case cases[] = {
        {"tap, no key for 3 s", 0, 0, 3, End::open},
        {"tap 0.5 s after a key", 0, 0, 0.5, End::peek},
        {"tap 0.1 s after a key", 0, 0, 0.1, End::closed},
        {"slow drag to -0.6 width, no key for 3 s", 0.4 * width, 0.04, 3, End::open},
        {"slow drag to -0.6 width, a key 1.5 s before", 0.4 * width, 0.04, 1.5, End::peek},
        {"slow drag to -0.4 width, a key 1.5 s before", 0.6 * width, 0.04, 1.5, End::open},
        {"fling to the right, a key 0.1 s before", 0.3 * width, 0.004, 0.1, End::open},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        panel->close(true);
        frames(1);
        ASSERT_EQ(x(), -width);
        KeyView::lastPressTime = 0;
        ui::Point p = handleCentre();
        down(1, p);
        // Steps of 6 points until the panel has come the travel's way (the first 10 points of the
        // finger only arm the drag).
        const double target = -width + c.travel;
        while (c.travel > 0 && x() < target) {
            clock->advance(c.stepEvery);
            p.x += 6;
            move(1, p);
        }
        clock->advance(0.05);
        keyPressed(c.keyPressAgo);
        up(1, p);
        const double handleWidthAtRelease = panel->dragView->frame().width();
        frames(1.5);
        switch (c.end) {
        case End::open:
            EXPECT_EQ(x(), 0);
            ASSERT_TRUE(overlay());
            EXPECT_EQ(overlay()->alpha(), 1);
            EXPECT_EQ(panel->dragView->frame().width(), 0);
            break;
        case End::peek:
        case End::closed:
            // A peek widens the handle as the panel closes.
            EXPECT_EQ(handleWidthAtRelease,
                      c.end == End::peek ? BaseMenuView::peekHandleWidth : BaseMenuView::closedHandleWidth);
            EXPECT_EQ(x(), -width);
            EXPECT_FALSE(overlay());
            EXPECT_EQ(panel->dragView->frame().width(), BaseMenuView::closedHandleWidth);
            break;
        }
    }
}

TEST_F(BaseMenuViewTest, AFlingLeftClosesAndAFlingAtTheEndsFallsThroughToTheSlowRules) {
    panel->close(true);
    frames(1);
    KeyView::lastPressTime = 0;
    // Out to the middle slowly, then flung left.
    ui::Point p = handleCentre();
    down(1, p);
    while (x() < -0.5 * width) {
        clock->advance(0.04);
        p.x += 6;
        move(1, p);
    }
    for (int i = 0; i < 3; ++i) {
        clock->advance(0.01);
        p.x -= 20;
        move(1, p);
    }
    ASSERT_TRUE(panel->activeTouch);
    EXPECT_GT(params(*panel->activeTouch)->speed, BaseMenuView::flingSpeed);
    // The finger lifts on its way: the last step gives the direction.
    clock->advance(0.01);
    up(1, {p.x - 20, p.y});
    frames(1);
    EXPECT_EQ(x(), -width);
    EXPECT_FALSE(overlay());
}

TEST_F(BaseMenuViewTest, OverlayFollowsTheDragAndPulledBeyondOpenThePanelStiffens) {
    panel->close(true);
    frames(1);
    ui::Point p = handleCentre();
    down(1, p);
    for (int i = 0; i < 10; ++i) {
        clock->advance(0.04);
        p.x += 6;
        move(1, p);
    }
    ASSERT_TRUE(overlay());
    EXPECT_DOUBLE_EQ(overlay()->alpha(), (width + x()) / width);
    // Rows take touches only once the panel is out past a fifth of its width.
    EXPECT_FALSE(row->isUserInteractionEnabled());
    while (x() < 0) {
        clock->advance(0.04);
        p.x += 6;
        move(1, p);
    }
    EXPECT_TRUE(row->isUserInteractionEnabled());
    // At x = 100 a step of 8 moves the panel by 2.
    panel->setFrame({100, 0, width, 600});
    clock->advance(0.04);
    p.x += 8;
    move(1, p);
    EXPECT_DOUBLE_EQ(x(), 102);
}

TEST_F(BaseMenuViewTest, ContentComesAliveAThirteenthOfASecondAfterTheOpeningStarts) {
    keyPressed(3);
    ui::Point p = handleCentre();
    down(1, p);
    up(1, p);
    frames(0.1);
    EXPECT_FALSE(panel->isContentEnabled);
    frames(0.05);
    EXPECT_TRUE(panel->isContentEnabled);
    EXPECT_TRUE(row->isUserInteractionEnabled());
}

TEST_F(BaseMenuViewTest, TappingOrSwipingLeftOnTheOverlayCloses) {
    for (bool swipeLeft : {false, true}) {
        SCOPED_TRACE(swipeLeft ? "swipe" : "tap");
        keyPressed(3);
        ui::Point p = handleCentre();
        down(1, p);
        up(1, p);
        frames(1);
        ASSERT_EQ(x(), 0);
        if (swipeLeft)
            swipe({600, 300}, {-20, 0}, 4, 0.02);
        else
            swipe({600, 300}, {0, 0}, 0, 0.05);
        frames(1);
        EXPECT_EQ(x(), -width);
        EXPECT_FALSE(overlay());
    }
}

TEST_F(BaseMenuViewTest, WithinASecondOfAKeyPressTheTouchAlsoPlaysTheKeyboardUntilItDragsThePanel) {
    keyPressed(0.5);
    ui::Point p = handleCentre();
    down(1, p);
    EXPECT_TRUE(panel->transferTouchToSuperview);
    // The keyboard took the touch one panel width to the right of the finger.
    EXPECT_EQ(sound->take().size(), 1u);
    for (int i = 0; i < 3; ++i) {
        clock->advance(0.04);
        p.x += 6;
        move(1, p);
    }
    EXPECT_EQ(x(), -width); // 18 points: not yet past the 20 of a handed-on touch
    clock->advance(0.04);
    p.x += 6;
    move(1, p);
    EXPECT_EQ(x(), -width + 6);
    EXPECT_TRUE(panel->isDragging);
    up(1, p);
    frames(1);
    // The key sounded and stopped again: nothing left sounding.
    auto calls = sound->take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().rfind("stop", 0), 0u);
}

TEST_F(BaseMenuViewTest, AFingerAlreadyOnTheKeyboardKeepsTheHandleFromMovingThePanel) {
    keyPressed(3);
    down(2, {400, 300});
    ui::Point p = handleCentre();
    touches({{1, ui::TouchPhase::began, p}});
    EXPECT_FALSE(panel->activeTouch);
    for (int i = 0; i < 10; ++i) {
        clock->advance(0.04);
        p.x += 6;
        touches({{1, ui::TouchPhase::moved, p}});
    }
    EXPECT_EQ(x(), -width);
}

TEST_F(BaseMenuViewTest, ClosedOnlyTheHandleGrownByItsReachTakesTouches) {
    ui::Point c = handleCentre();
    ui::Rect f = panel->dragView->frame();
    ui::Rect h{panel->convertPoint(f.origin, nullptr), f.size};
    EXPECT_EQ(host->hitTest({h.maxX() + 3, c.y}, nullptr).get(), panel.get());
    EXPECT_EQ(host->hitTest({c.x, h.maxY() + 19}, nullptr).get(), panel.get());
    EXPECT_NE(host->hitTest({h.maxX() + 5, c.y}, nullptr).get(), panel.get());
    EXPECT_NE(host->hitTest({c.x, h.maxY() + 21}, nullptr).get(), panel.get());
}

// The handle's place over window sizes, rows and key labels (the handle image is 72 high): in the
// lower, white-key part of the bottom row, at the golden share when the handle is small beside a
// row, at the note labels of a narrow panel, and never lower than 0.6 of its height above the bottom.
TEST_F(BaseMenuViewTest, HandleSitsInTheWhiteKeysOfTheBottomRow) {
    struct Case {
        double w, h;
        int rows;
        KeyLabelType labels;
        double y;
    };
    const Case cases[] = {
        {800, 600, 1, KeyLabelType::none, 465},      // 342 + 0.618 x (600 - 342) - 36
        {800, 600, 2, KeyLabelType::none, 499},      // 300 + 170.1 + 0.5 x 129.9 - 36
        {1600, 300, 1, KeyLabelType::none, 200},     // 171 + 0.5 x 129 - 36
        {800, 200, 2, KeyLabelType::none, 121},      // held at 200 - 0.6 x 72, less 36
        {800, 600, 2, KeyLabelType::colorEach, 474}, // narrow panel: at the labels, 300 + 210 - 36
        {400, 300, 1, KeyLabelType::plainEach, 179}, // wide panel: between black keys and labels
        {2560, 1440, 2, KeyLabelType::plainSingle, 1143},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.w << "x" << c.h << " rows " << c.rows << " labels " << int(c.labels));
        Settings::setKeyLabelType(c.labels);
        window->setFrame({0, 0, c.w, c.h});
        window->layoutIfNeeded();
        mainView->removeFromSuperview();
        makeScreenKeyboard(c.rows);
        double W = std::max(std::round(0.27 * c.w), 200.0);
        auto menu = std::make_shared<BaseMenuView>(ui::Rect(-W, 0, W, c.h));
        EXPECT_EQ(menu->dragView->frame(), ui::Rect(W - 2, c.y, 26, 72));
    }
}

// A later rebuild of the keyboard places the handle again.
TEST_F(BaseMenuViewTest, HandleFollowsARebuiltKeyboard) {
    double before = panel->dragView->frame().origin.y;
    Settings::setNumberOfRows(2);
    mainView->setupKeyboardViews();
    EXPECT_NE(panel->dragView->frame().origin.y, before);
}

} // namespace
} // namespace tessaly
