/*
 * Checks a single keyboard row: the note-to-position table, default and stored scroll offsets,
 * snapping to whole keys, deferred creation of key views, the widened hit areas of black keys, the
 * key wobble transform and how fingers' steps move the row. Most cases build a bare 52-key row
 * with pianoRow, 10 points per white key, so frame x is minus the offset times ten. The rest use
 * the fixture's 700-point keyboard of 100-point keys, whose row starts at -1400. Observers a test
 * adds go into tokens and are removed in TearDown before the fixture resets the shared state.
 */
#include "Keyboard/KeyboardView.h"
#include "Keyboard/KeyDrawing/KeyPosition.h"
#include "Keyboard/TouchParams.h"
#include "foundation/NotificationCenter.h"
#include "tests/Keyboard/KeyboardFixture.h"

#include <cmath>
#include <gtest/gtest.h>

namespace tessaly {
namespace {

class KeyboardViewTest : public KeyboardFixture {
protected:
    // A row of notes 21 to 108 (52 white keys), 10 points per white key, on its own.
    std::shared_ptr<KeyboardView> pianoRow(int row = 0) {
        // Built in memory rather than from a folder; 21 to 108 holds 52 white keys, and a
        // 520-point frame divides them into 10 points each.
        auto instrument = std::make_shared<Instrument>();
        instrument->range = {21, 108};
        instrument->whiteKeyCount = instrument->range.whiteKeyCount();
        instrument->title = "Piano";
        return KeyboardView::make(instrument, KeyLabelType::none, row, {0, 0, 520, 100});
    }
    // Observers are removed first because their callbacks capture the test's locals by reference,
    // so no later notification can reach a finished test's frame.
    void TearDown() override {
        for (auto token : tokens)
            foundation::NotificationCenter::defaultCenter().removeObserver(token);
        KeyboardFixture::TearDown();
    }
    std::vector<foundation::NotificationCenter::ObserverToken> tokens;
};

TEST_F(KeyboardViewTest, KeyPositionsFollowTheTable) {
    // Note 60 is 5 octaves up: 5 × 7 white keys × 10 = 350; C#4 starts 6.25 points right of C4, B4
    // six white keys right, and 72 a full 70-point octave on.
    EXPECT_DOUBLE_EQ(keyPosition(60, 10), 350);
    EXPECT_DOUBLE_EQ(keyPosition(61, 10), 356.25);
    EXPECT_DOUBLE_EQ(keyPosition(71, 10), 410);
    EXPECT_DOUBLE_EQ(keyPosition(72, 10), 420);
    // Below note 0 the octave rounds down too: note -1 is the B left of note 0.
    EXPECT_DOUBLE_EQ(keyPosition(-1, 10), -10);
    EXPECT_EQ(pitchClass(-1), 11);
    EXPECT_FALSE(isBlackKey(-1));
    // Pitch class of -2 is 10, a black key.
    EXPECT_TRUE(isBlackKey(-2));
}

TEST_F(KeyboardViewTest, DefaultOffsetsPutMiddleCAtTheLeftEdge) {
    auto row = pianoRow();
    EXPECT_DOUBLE_EQ(row->whiteKeyWidth, 10);
    // Offsets count white keys from the row's first key: note 21 is the sixth white key of octave
    // 1 (12 white keys in), middle C is at 35, so 35 − 12 = 23, and the frame moves left by 23 ×
    // 10.
    EXPECT_DOUBLE_EQ(row->defaultOffset(), 23);
    EXPECT_DOUBLE_EQ(row->frame().origin.x, -230);
    // The key joins row index, row count and instrument title, so each layout and instrument keeps
    // its own offset.
    EXPECT_EQ(row->offsetDefaultsKey(), "keyboard_offset_0_of_1_Piano");
    EXPECT_EQ(row->description(), "KeyboardView #0, offset = 23");
    Settings::setNumberOfRows(2);
    // With two rows the top row starts 7 white keys, an octave, higher than the bottom one.
    EXPECT_DOUBLE_EQ(pianoRow(0)->defaultOffset(), 30);
    EXPECT_DOUBLE_EQ(pianoRow(1)->defaultOffset(), 23);
    EXPECT_EQ(pianoRow(1)->offsetDefaultsKey(), "keyboard_offset_1_of_2_Piano");
    // A stored row count outside 1-2 reads as the device's default: two rows on this pad.
    Settings::setNumberOfRows(0);
    EXPECT_EQ(Settings::numberOfRows(), 2);
    EXPECT_DOUBLE_EQ(pianoRow(0)->defaultOffset(), 30);
}

TEST_F(KeyboardViewTest, SavedOffsetIsReadBackInSinglePrecision) {
    // Stored offsets are in white keys: 23.5 × 10 gives -235.
    foundation::UserDefaults::standard().setDouble("keyboard_offset_0_of_1_Piano", 23.5);
    EXPECT_DOUBLE_EQ(pianoRow()->frame().origin.x, -235);
    foundation::UserDefaults::standard().setDouble("keyboard_offset_0_of_1_Piano", 0.1);
    // Compared exactly with the float-rounded value: reading back passes through single precision,
    // so 0.1 does not return as the double 0.1.
    EXPECT_EQ(pianoRow()->savedOffset(), double(0.1f));
}

TEST_F(KeyboardViewTest, SetOffsetSavesAndAnnouncesOnlyChanges) {
    auto row = pianoRow();
    int notifications = 0;
    // The observer is filtered on this row, so only its own scroll announcements count.
    tokens.push_back(foundation::NotificationCenter::defaultCenter().addObserver(
        keyboardViewDidScrollNotification, row.get(),
        [&](const foundation::Notification&) { ++notifications; }));
    // Starting with nothing stored lets the next check show that the unchanged call wrote nothing.
    foundation::UserDefaults::standard().removeObjectForKey(row->offsetDefaultsKey());
    // Setting the x the row already has is no change: no notification and no write.
    row->setOffset(true, row->frame().origin.x);
    EXPECT_EQ(notifications, 0);
    EXPECT_FALSE(foundation::UserDefaults::standard().objectForKey(row->offsetDefaultsKey()));
    // The stored offset is -x over the 10-point white key: 123 / 10 = 12.3.
    row->setOffset(true, -123);
    EXPECT_EQ(notifications, 1);
    EXPECT_DOUBLE_EQ(foundation::UserDefaults::standard().doubleForKey(row->offsetDefaultsKey()), 12.3);
}

TEST_F(KeyboardViewTest, SnapsToAWholeKeyByDirection) {
    struct Case {
        double from;
        Direction direction;
        double to;
    };
    // Offsets in white keys: from 10.3, left and leftUp give 11 while right, down and none give
    // 10; a fraction within 0.05 of a whole key goes to it whatever the direction (10.05 left
    // gives 10, 10.95 right gives 11), and 10.5 with no direction gives 11.
    for (const Case& c : {Case{10.3, Direction::left, 11}, Case{10.3, Direction::leftUp, 11},
                          Case{10.3, Direction::right, 10}, Case{10.3, Direction::none, 10},
                          Case{10.3, Direction::down, 10}, Case{10.05, Direction::left, 10},
                          Case{10.95, Direction::right, 11}, Case{10.5, Direction::none, 11}}) {
        auto row = pianoRow();
        // Each case starts from a fresh row at the starting offset; the stored value checked
        // afterwards must equal the snapped offset.
        row->setOffset(false, -c.from * 10);
        row->snapToKey(c.direction);
        EXPECT_NEAR(row->frame().origin.x, -c.to * 10, 1e-9) << c.from << " " << directionName(c.direction);
        EXPECT_NEAR(*storedOffsetOf(*row), c.to, 1e-9);
    }
    // Beyond its left limit a row stays for the main view's alignment.
    auto row = pianoRow();
    // A positive x puts the row's left end inside the view, before offset 0.
    row->setOffset(false, 5);
    row->snapToKey(Direction::none);
    // The snap leaves x = 5 exactly as it was.
    EXPECT_EQ(row->frame().origin.x, 5);
}

TEST_F(KeyboardViewTest, KeyViewsOffScreenFollowLaterAndNotForAGoneRow) {
    makeKeyboard();
    auto& row = *mainView->keyboardViews[0];
    // C4 to B4 with their black keys, and B3 that reaches the left edge.
    EXPECT_EQ(row.keyViews.size(), 13u);
    // Only the keys on screen are built at first; the rest follow on the main queue 0.4 s later,
    // not yet at 0.39 s.
    step(0.39);
    EXPECT_EQ(row.keyViews.size(), 13u);
    step(0.01);
    // All 49 notes of the 36-to-84 range; key view 0 is C2 at the row's left end, and view 1 the
    // C# at 0.625 × 100 = 62.5.
    EXPECT_EQ(row.keyViews.size(), 49u);
    EXPECT_EQ(row.keyViews.at(0)->frame(), ui::Rect(0, 0, 100, 200));
    EXPECT_NEAR(row.keyViews.at(1)->frame().origin.x, 62.5, 1e-9);

    std::weak_ptr<KeyboardView> gone = mainView->keyboardViews[0];
    // Rebuilding replaces keyboardViews[0]; the old row must be freed while its deferred key
    // creation is still pending, and the new row still gets all 49 keys once that runs.
    mainView->setupKeyboardViews();
    EXPECT_TRUE(gone.expired()) << "the pending creation holds the old row weakly";
    settle();
    EXPECT_EQ(mainView->keyboardViews[0]->keyViews.size(), 49u);
}

TEST_F(KeyboardViewTest, HitMapWidensBlackKeysSideways) {
    makeKeyboard();
    settle();
    auto& row = *mainView->keyboardViews[0];
    // The row is at -1400: C4 spans 1400 to 1500 in the row, C#4 1462.5 to 1520.83, widened to
    // 1450.83 to 1532.5; black keys are 114 points high.
    struct Case {
        double x, y;
        int note;
    };
    // The widening adds 11.67 points each side of C#4 and only above y 114; below that, and left
    // of the widening, the white key owns the point, and 1399.9 falls just left of C4, on B3.
    for (const Case& c : {Case{1449, 50, 60}, Case{1451, 50, 61}, Case{1532, 50, 61}, Case{1533, 50, 62},
                          Case{1451, 113, 61}, Case{1451, 114, 60}, Case{1490, 150, 60}, Case{1500, 150, 62},
                          Case{1400, 10, 60}, Case{1399.9, 10, 59}}) {
        auto hit = row.keyViewAt({c.x, c.y});
        ASSERT_TRUE(hit) << c.x << ", " << c.y;
        EXPECT_EQ(hit->key->note, c.note) << c.x << ", " << c.y;
    }
    // A point left of the row's start hits no key.
    EXPECT_FALSE(row.keyViewAt({-1, 10}));
}

TEST_F(KeyboardViewTest, WobbleTurnsAboutAPointAboveTheKey) {
    const double h = 200;
    // One point of shift turns the key by 0.001 radians.
    const auto small = keyWobble(1, h);
    EXPECT_NEAR(std::atan2(small.b, small.a), 0.001, 1e-12);
    // A shift of -10 is held at -0.0028 radians.
    const auto clamped = keyWobble(-10, h);
    EXPECT_NEAR(std::atan2(clamped.b, clamped.a), -0.0028, 1e-12);
    // The turn is about a point 0.9 of the key's height above its origin, which the transform
    // leaves fixed.
    const ui::Point pivot{0, -0.9 * h};
    EXPECT_NEAR(clamped.apply(pivot).x, pivot.x, 1e-9);
    EXPECT_NEAR(clamped.apply(pivot).y, pivot.y, 1e-9);
    // Zero shift gives the identity, so a key at rest carries no transform.
    EXPECT_TRUE(keyWobble(0, h).isIdentity());
}

TEST_F(KeyboardViewTest, ATouchThatJumpedCountsNotInTheMeanStep) {
    makeKeyboard();
    auto row = mainView->keyboardViews[0];
    // Builds a touch already moved from fromX to toX 10 ms after it began, its params updated
    // alongside because touchesMoved is called directly here without the application's delivery,
    // and the row set as its owner.
    auto fingerAt = [&](int finger, double fromX, double toX) {
        auto touch = std::make_shared<ui::Touch>(finger, ui::Point{fromX, 150}, clock->now(), window);
        params(*touch)->update(ui::TouchPhase::began, {fromX, 150}, clock->now(), 0);
        touch->update(ui::TouchPhase::moved, {toX, 150}, clock->now() + 0.01);
        params(*touch)->update(ui::TouchPhase::moved, {toX, 150}, clock->now() + 0.01, 0);
        params(*touch)->ownerView = row;
        return touch;
    };
    // Finger 1 moves 50 points, within the 80-point jump limit; finger 2 moves 90, beyond it.
    auto dragging = fingerAt(1, 300, 250);
    auto jumping = fingerAt(2, 500, 410);
    row->firstTouch = dragging;
    ui::Event event(ui::EventType::touches, clock->now());
    event.addTouch(dragging);
    event.addTouch(jumping);
    // Only finger 1's 50-point step counts, taking the row from -1400 to -1450 instead of using
    // the mean of 50 and 90.
    row->touchesMoved({dragging, jumping}, &event);
    EXPECT_EQ(rowX(0), -1450) << "the mean step of the fingers that did not jump";
}

TEST_F(KeyboardViewTest, BadRangesAndSettingsStillLayOutRows) {
    // Zero white keys on screen and a range holding only the black note 61 give no usable count to
    // size keys from; the checks only require a positive width, finite numbers and the one black
    // key view.
    Settings::setWhiteKeysOnScreen(0);
    makeKeyboard(1, 700, makeInstrument("One Black Key", 61, 61, "One Black Key"));
    auto& row = *mainView->keyboardViews[0];
    EXPECT_GT(row.bounds().size.width, 0);
    EXPECT_TRUE(std::isfinite(row.whiteKeyWidth));
    EXPECT_TRUE(std::isfinite(row.frame().origin.x));
    ASSERT_EQ(row.keyViews.size(), 1u);
    EXPECT_TRUE(row.keyViews.at(0)->isBlack());
}

} // namespace
} // namespace tessaly
