#include "Keyboard/Scrollbar.h"
#include "Keyboard/TouchParams.h"
#include "foundation/NotificationCenter.h"
#include "tests/Keyboard/KeyboardFixture.h"
#include "ui/Image.h"
#include "ui/ImageView.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

// A piano of 52 white keys (notes 21 to 108) with 14 on screen: white keys 50 points wide, rows
// 2600 points; the strip is 520 points wide, so a row point is a fifth of a strip point.
class ScrollbarTest : public KeyboardFixture {
protected:
    void SetUp() override {
        KeyboardFixture::SetUp();
        Settings::setWhiteKeysOnScreen(14);
    }
    void TearDown() override {
        if (scrollbar) scrollbar->removeFromSuperview();
        scrollbar.reset();
        KeyboardFixture::TearDown();
    }
    void makeStrip(int rows = 1) {
        makeKeyboard(rows, 700, makeInstrument("Piano", 21, 108, "Piano"));
        scrollbar = std::make_shared<Scrollbar>(ui::Rect(0, 450, 520, 40));
        window->addSubview(scrollbar);
        scrollbar->setKeyboardViews(mainView->keyboardViews);
        window->layoutIfNeeded();
    }
    void moveRow(int row, double x) { mainView->keyboardViews[std::size_t(row)]->setOffset(false, x); }
    ui::Rect region(int i) const { return scrollbar->regionViews[std::size_t(i)]->frame(); }
    bool hidden(int i) const { return scrollbar->regionViews[std::size_t(i)]->isHidden(); }

    // A touch of the strip whose record says it moved by dx at the given average speed.
    std::shared_ptr<ui::Touch> movedTouch(double dx, double averageSpeed, double farthest = 40) {
        auto touch = std::make_shared<ui::Touch>(7, ui::Point{200 + dx, 470}, clock->now(), window);
        auto record = params(*touch);
        record->previousPoint = {200, 470};
        record->point = {200 + dx, 470};
        record->deltaFromPreviousPoint = {dx, 0};
        record->farthestDeltaFromTouchBegin = {farthest, 0};
        record->averageSpeed = averageSpeed;
        scrollbar->activeTouch = touch;
        return touch;
    }
    void sendMoved(const std::shared_ptr<ui::Touch>& touch) {
        ui::Event event(ui::EventType::touches, clock->now());
        event.addTouch(touch);
        scrollbar->touchesMoved({touch}, &event);
    }

    std::shared_ptr<Scrollbar> scrollbar;
};

TEST_F(ScrollbarTest, RegionsDarkenWhatNoRowShows) {
    makeStrip();
    ASSERT_EQ(scrollbar->regionViews.size(), 2u);
    moveRow(0, -700); // white keys 14 to 28 of 52 on screen
    EXPECT_EQ(region(0), ui::Rect(0, 0, 140, 40));
    EXPECT_EQ(region(1), ui::Rect(280, 0, 240, 40));
    EXPECT_FALSE(hidden(0));
    moveRow(0, 0);
    EXPECT_TRUE(hidden(0));
    EXPECT_EQ(region(1), ui::Rect(140, 0, 380, 40));
    moveRow(0, -50);
    EXPECT_FALSE(hidden(0)) << "shown again as soon as it has a width";
    EXPECT_EQ(region(0).size.width, 10);
}

TEST_F(ScrollbarTest, TheGapBetweenTwoWindowsShowsOnlyWhenTheyAreApart) {
    Settings::setLockRows(false);
    makeStrip(2);
    ASSERT_EQ(scrollbar->regionViews.size(), 3u);
    // Bottom row at 23 keys, top row at 30: the windows overlap, so the middle view is hidden.
    EXPECT_TRUE(hidden(1));
    EXPECT_EQ(region(0), ui::Rect(0, 0, 230, 40));
    EXPECT_EQ(region(2), ui::Rect(440, 0, 80, 40));
    moveRow(1, -200); // the row moved least to the left gives the first window
    EXPECT_FALSE(hidden(1));
    EXPECT_EQ(region(1), ui::Rect(180, 0, 120, 40));
    moveRow(1, -1500);
    EXPECT_TRUE(hidden(1)) << "pinned at the same x, the windows coincide";
}

TEST_F(ScrollbarTest, DragStepGrowsWithTheFingersSpeed) {
    makeStrip();
    struct Case {
        double averageSpeed, startX, step;
    };
    // A step of 10 strip points is 50 row points at full speed; a row past its limit goes a quarter.
    for (const Case& c : {Case{100, -700, -10}, Case{250, -700, -25}, Case{800, -700, -50},
                          Case{2000, -700, -50}, Case{100, 10, -2.5}, Case{800, 10, -12.5}}) {
        moveRow(0, c.startX);
        sendMoved(movedTouch(10, c.averageSpeed));
        EXPECT_DOUBLE_EQ(mainView->keyboardViews[0]->frame().origin.x, c.startX + c.step) << c.averageSpeed;
        EXPECT_TRUE(scrollbar->isScrolling);
    }
    // The regions follow the strip's own steps: 2.5 row points left is half a strip point, rounded up.
    EXPECT_EQ(region(0).size.width, 1);
}

TEST_F(ScrollbarTest, ShortDragsAndJumpsMoveNothing) {
    makeStrip();
    moveRow(0, -700);
    sendMoved(movedTouch(10, 800, 29));
    sendMoved(movedTouch(81, 800));
    EXPECT_EQ(mainView->keyboardViews[0]->frame().origin.x, -700);
    EXPECT_FALSE(scrollbar->isScrolling);
    sendMoved(movedTouch(80, 800));
    EXPECT_EQ(mainView->keyboardViews[0]->frame().origin.x, -1100);
}

TEST_F(ScrollbarTest, TapsBesideTheWindowMoveAnOctaveAndAreKept) {
    makeStrip();
    moveRow(0, -700);
    int announced = 0;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        keyboardViewDidScrollNotification, nullptr, [&](const foundation::Notification&) { ++announced; });
    struct Case {
        double tapX, rowX;
    };
    // The window spans 140 to 280; taps within 10 points of it count as inside.
    for (const Case& c :
         {Case{285, -700}, Case{300, -1050}, Case{200, -1050}, Case{90, -700}, Case{120, -350}}) {
        down(1, {c.tapX, 470});
        up(1, {c.tapX, 470});
        EXPECT_EQ(mainView->keyboardViews[0]->frame().origin.x, c.rowX) << c.tapX;
        EXPECT_EQ(storedOffset(0), -c.rowX / 50) << "the new position survives a relaunch";
    }
    EXPECT_EQ(announced, 3);
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(ScrollbarTest, LiftingSnapsTheRowsAgainstTheFingersDirection) {
    makeStrip();
    struct Case {
        Direction direction;
        double speed, offset;
    };
    // From 10.6 keys: a flick to the left moves the rows right (round down); a slow lift rounds.
    for (const Case& c : {Case{Direction::left, 200, 10}, Case{Direction::right, 200, 11},
                          Case{Direction::left, 119, 11}, Case{Direction::up, 200, 11}}) {
        moveRow(0, -530);
        auto touch = movedTouch(0, 0);
        params(*touch)->momentaryDirection = c.direction;
        params(*touch)->speed = c.speed;
        scrollbar->isScrolling = true;
        ui::Event event(ui::EventType::touches, clock->now());
        event.addTouch(touch);
        scrollbar->touchesEnded({touch}, &event);
        EXPECT_DOUBLE_EQ(mainView->keyboardViews[0]->frame().origin.x, -50 * c.offset)
            << directionName(c.direction);
        EXPECT_FALSE(scrollbar->isScrolling);
        EXPECT_FALSE(scrollbar->activeTouch);
    }
}

TEST_F(ScrollbarTest, ALaterFingerTakesOverTheTracking) {
    makeStrip();
    moveRow(0, -700);
    down(1, {300, 470});
    down(2, {200, 470});
    up(1, {300, 470});
    EXPECT_EQ(mainView->keyboardViews[0]->frame().origin.x, -700) << "the first finger is no longer tracked";
    EXPECT_EQ(scrollbar->activeTouch->finger(), 2);
    touches({{2, ui::TouchPhase::cancelled, {200, 470}}});
    EXPECT_FALSE(scrollbar->activeTouch) << "cancelling ends the tracking like a lift";
}

TEST_F(ScrollbarTest, OctavePicturesBeginAtEveryC) {
    makeStrip();
    // Note 21 lies 12 white keys right of the C below it: the first picture starts 120 strip points
    // left of the strip; one octave is 70 strip points.
    EXPECT_EQ(scrollbar->backgroundStartX, -120);
    EXPECT_EQ(scrollbar->backgroundOctaveWidth, 70);
    const auto& pictures = scrollbar->background->subviews();
    ASSERT_EQ(pictures.size(), 10u);
    EXPECT_EQ(pictures.front()->frame(), ui::Rect(-120, 0, 70, 40));
    EXPECT_EQ(pictures.back()->frame().origin.x, 510);
    auto picture = std::dynamic_pointer_cast<ui::ImageView>(pictures.front());
    EXPECT_EQ(picture->image(), ui::Image::named("Scrollbar"));
    EXPECT_TRUE(picture->image());
    const auto first = pictures.front();
    scrollbar->drawOctaveStrip();
    EXPECT_EQ(scrollbar->background->subviews().front(), first) << "nothing changed, nothing redrawn";
}

TEST_F(ScrollbarTest, OnlyANewListOfRowsRebuildsTheRegions) {
    makeStrip();
    const auto regions = scrollbar->regionViews;
    scrollbar->setKeyboardViews(mainView->keyboardViews);
    EXPECT_EQ(scrollbar->regionViews, regions);
    Settings::setNumberOfRows(2);
    mainView->setupKeyboardViews();
    scrollbar->setKeyboardViews(mainView->keyboardViews);
    EXPECT_EQ(scrollbar->regionViews.size(), 3u);
    EXPECT_NE(scrollbar->regionViews.front(), regions.front());
    EXPECT_FALSE(regions.front()->superview());
}

} // namespace
} // namespace tessaly
