/*
 * Drives the main view with touches delivered through the application to check playing, glissando,
 * the key wobble, dragging and snapping rows, dragging two rows as a stack, scroll ranges and
 * alignment, and switching instruments only after a successful load. The fixture's geometry keeps
 * the arithmetic plain: white keys are 100 points, a single row or the top of two sits at -1400
 * and a bottom row at -700, so a touch at view x lands at row x plus 1400 or 700. A row follows
 * only once a finger's total move exceeds 42 points, and the move that crosses counts in full. The
 * last finger's lift snaps rows to whole keys and stores their offsets.
 */
#include "Keyboard/MainView.h"
#include "foundation/AlertSink.h"
#include "foundation/NotificationCenter.h"
#include "tests/Keyboard/KeyboardFixture.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

using Calls = std::vector<std::string>;

class MainViewTest : public KeyboardFixture {
protected:
    // Both fingers move by the same step in one event.
    void moveBoth(ui::Point a, ui::Point b) {
        // Both changes go in one delivery, so the view sees them as one event.
        touches({{1, ui::TouchPhase::moved, a}, {2, ui::TouchPhase::moved, b}});
    }
    std::shared_ptr<SustainPedalView> holdPedal() {
        // Finger 9 touches (40, 40), which the check confirms landed on the pedal; it stays down
        // for the rest of the test.
        auto pedal = SustainPedalView::make();
        window->addSubview(pedal);
        down(9, {40, 40});
        EXPECT_TRUE(pedal->isHighlighted());
        return pedal;
    }
};

TEST_F(MainViewTest, RowsStackWithSpacingAndShareTheHeightForTouches) {
    Settings::setNumberOfRows(2);
    mainView = MainView::make(makeInstrument("Test Keys"), {0, 0, 700, 300});
    window->addSubview(mainView);
    window->layoutIfNeeded();
    ASSERT_EQ(mainView->keyboardViews.size(), 2u);
    // (300 − 3 points of spacing) / 2 = 148.5 per row, the second starting at 148.5 + 3.
    EXPECT_EQ(mainView->keyboardViews[0]->frame().size.height, 148.5);
    EXPECT_EQ(mainView->keyboardViews[1]->frame().origin.y, 151.5);
    // 29 white keys of 100 points.
    EXPECT_EQ(mainView->keyboardViews[1]->frame().size.width, 2900);
    // The height splits at 150, the middle of the spacing, so a touch in the gap goes to the
    // nearer row, and y outside the view goes to the first or last row.
    EXPECT_EQ(mainView->rowAt(149), mainView->keyboardViews[0]);
    EXPECT_EQ(mainView->rowAt(150), mainView->keyboardViews[1]);
    EXPECT_EQ(mainView->rowAt(-10), mainView->keyboardViews[0]);
    EXPECT_EQ(mainView->rowAt(400), mainView->keyboardViews[1]);
    // The top row shows an octave above the bottom one, middle C at the bottom row's left edge.
    EXPECT_EQ(rowX(0), -1400);
    EXPECT_EQ(rowX(1), -700);
}

TEST_F(MainViewTest, AFingerPlaysTheKeyUnderItAndLiftingStopsIt) {
    makeKeyboard();
    // View x 50 is row x 1450, the lower part of C4; x 55 at y 50 is row x 1455, past C#4's
    // widened left edge at 1450.83.
    down(1, {50, 150});
    up(1, {50, 150});
    down(2, {55, 50}); // within the widening of C#4
    up(2, {55, 50});
    // Each touch plays at velocity 0.9, and its lift stops the note.
    EXPECT_EQ(sound->take(), (Calls{"play 60 0.9", "stop 60", "play 61 0.9", "stop 61"}));
}

TEST_F(MainViewTest, GlissandoFollowsTheFingerAtTheBottomAndTopOfKeys) {
    // With scrolling by finger off, a moving finger slides from key to key instead of dragging the
    // row.
    Settings::setScrollWithFinger(false);
    makeKeyboard();
    // Along the bottom only white keys: C4 to D4.
    down(1, {90, 180});
    // At x 99 the finger is still on C4 (row x 1499); 110 crosses into D4.
    move(1, {99, 180});
    move(1, {110, 180});
    up(1, {110, 180});
    EXPECT_EQ(sound->take(), (Calls{"play 60 0.9", "stop 60", "play 62 0.9", "stop 62"}));
    // Along the top the widened C#4 comes first, then D4 past its widening.
    down(2, {50, 50});
    move(2, {60, 50});
    move(2, {132, 50});
    move(2, {135, 50}); // the wobbling C#4 reaches a little further than its resting frame
    up(2, {135, 50});
    EXPECT_EQ(sound->take(),
              (Calls{"play 60 0.9", "stop 60", "play 61 0.9", "stop 61", "play 62 0.9", "stop 62"}));
    EXPECT_EQ(rowX(0), -1400) << "a gliding finger never drags";
}

TEST_F(MainViewTest, GlissandoWobblesTheKeyAndDragsItsAnchor) {
    Settings::setScrollWithFinger(false);
    makeKeyboard();
    down(1, {250, 180}); // E4 from 200 to 300
    // The key under finger 1 is fetched in row coordinates: 250 + 1400 = 1650.
    auto key = mainView->keyboardViews[0]->keyViewAt({1650, 180});
    move(1, {256, 180});
    EXPECT_TRUE(key->transform().isIdentity()) << "7 points before a key wobbles";
    // At 12 points right the angle is held at -0.0028 and the anchor is pulled along to 259.
    move(1, {262, 180});
    EXPECT_NEAR(std::atan2(key->transform().b, key->transform().a), -0.0028, 1e-12);
    // The anchor now trails 3 points behind the finger: a step back turns the key the other way.
    move(1, {258, 180});
    // 258 is one point left of the anchor at 259, which turns the key as keyWobble(1) does.
    EXPECT_NEAR(std::atan2(key->transform().b, key->transform().a), 0.001, 1e-12);
}

TEST_F(MainViewTest, PedalHeldDuringAGlissandoKeepsTheNotes) {
    Settings::setScrollWithFinger(false);
    makeKeyboard();
    holdPedal();
    down(1, {350, 150}); // F4
    // F4 is at row x 1750 and G4 at 1820; with the pedal down, leaving F4 and the final lift stop
    // nothing.
    move(1, {420, 150}); // G4
    up(1, {420, 150});
    EXPECT_EQ(sound->take(), (Calls{"play 65 0.9", "play 67 0.9"}));
}

TEST_F(MainViewTest, PedalHeldDuringADragKeepsTheNoteAndStillSnaps) {
    makeKeyboard();
    holdPedal();
    // The gesture's start time and first row must come from finger 1, not from the pedal finger
    // that went down a second earlier.
    step(1);
    down(1, {400, 150});
    EXPECT_EQ(mainView->firstTouchTimestamp, clock->now()) << "a new gesture for all the pedal's finger";
    EXPECT_EQ(mainView->firstTouchedKeyboardView.lock(), mainView->keyboardViews[0]);
    // 150 points left in 10 steps of 15 at 120 steps a second, a fast drag.
    drag(1, {400, 150}, {250, 150}, 10, 1.0 / 120);
    step(1.0 / 120);
    up(1, {250, 150});
    EXPECT_EQ(sound->take(), (Calls{"play 67 0.9"}));
    // The finger on the pedal is no keyboard finger: the lift is the keyboard's last and snaps the row.
    EXPECT_EQ(rowX(0), -1600);
    EXPECT_EQ(storedOffset(0), 16);
}

TEST_F(MainViewTest, AFastFlickCarriesTheRowOnToTheNextKey) {
    makeKeyboard();
    // Finger 1 lands on G4, row x 1800.
    down(1, {400, 150});
    drag(1, {400, 150}, {250, 150}, 10, 1.0 / 120);
    // 42 points before the row follows, then 15 points a step: 8.2 white keys... past 15.
    EXPECT_EQ(rowX(0), -1520);
    EXPECT_FALSE(mainView->keyboardViews[0]->keyViewAt({1800, 150})->transform().isIdentity())
        << "the held key wobbles while the row is dragged";
    step(1.0 / 120);
    // The finger was moving left quickly, so the snap carries offset 15.2 on to 16 instead of
    // rounding to 15.
    up(1, {250, 150});
    EXPECT_EQ(rowX(0), -1600);
    EXPECT_EQ(storedOffset(0), 16);
    EXPECT_EQ(sound->take(), (Calls{"play 67 0.9", "stop 67"}));
    // After 0.4 s the presented centre of the 2900-wide row is at its x + 1450.
    step(0.4);
    EXPECT_EQ(mainView->keyboardViews[0]->presentationCenter().x, -1600 + 1450);
}

TEST_F(MainViewTest, ASlowDragSnapsToTheNearestKey) {
    makeKeyboard();
    down(1, {400, 150});
    // 60 points in 12 steps of 5, 0.1 s apart: the total passes 42 at the ninth step (45), so
    // steps 9 to 12 count, 20 points, giving offset 14.2.
    drag(1, {400, 150}, {340, 150}, 12, 0.1);
    EXPECT_EQ(rowX(0), -1420);
    EXPECT_NEAR(*storedOffset(0), 14.2, 1e-9);
    // At this speed the lift snaps to the nearest key, 14.
    step(0.1);
    up(1, {340, 150});
    EXPECT_EQ(rowX(0), -1400);
    EXPECT_EQ(storedOffset(0), 14);
}

TEST_F(MainViewTest, AFortyTwoPointMoveDoesNotYetDrag) {
    makeKeyboard();
    down(1, {400, 150});
    // A total of exactly 42 is not enough; the next half point crosses, and only that half point
    // moves the row.
    move(1, {358, 150});
    EXPECT_EQ(rowX(0), -1400);
    move(1, {357.5, 150});
    EXPECT_EQ(rowX(0), -1400.5);
}

TEST_F(MainViewTest, JumpsOfMoreThanEightyPointsAreIgnored) {
    makeKeyboard();
    down(1, {400, 150});
    // The 50-point move crosses the threshold and counts in full.
    move(1, {350, 150});
    EXPECT_EQ(rowX(0), -1450);
    // An 81-point jump is dropped, and the next move is measured from 269, so its 80 points count.
    move(1, {269, 150});
    EXPECT_EQ(rowX(0), -1450);
    move(1, {189, 150});
    EXPECT_EQ(rowX(0), -1530);
}

TEST_F(MainViewTest, ALoneFingerFromTheLeftEdgeLongAfterPlayingIsTheMenusDrag) {
    struct Case {
        double startX, pause;
        bool drags;
    };
    // A finger starting at x 40 three seconds after the last note leaves the row alone; starting
    // at 50, or only half a second after playing, it drags as usual.
    for (const Case& c : {Case{40, 3, false}, Case{50, 3, true}, Case{40, 0.5, true}}) {
        // Each case builds a new keyboard and clears the stored offset, so every case starts at
        // -1400.
        makeKeyboard();
        down(1, {400, 150});
        up(1, {400, 150});
        step(c.pause);
        down(2, {c.startX, 150});
        move(2, {c.startX + 50, 150});
        EXPECT_EQ(rowX(0) != -1400, c.drags) << c.startX << " after " << c.pause << " s";
        up(2, {c.startX + 50, 150});
        settle();
        mainView->removeFromSuperview();
        foundation::UserDefaults::standard().removeObjectForKey("keyboard_offset_0_of_1_Test Keys");
    }
}

TEST_F(MainViewTest, FingersLandingOnBothRowsAtOnceDragTheStack) {
    makeKeyboard(2);
    // Fingers 0.05 s apart on the two rows start stack mode.
    down(1, {400, 150});
    step(0.05);
    down(2, {400, 350});
    EXPECT_TRUE(mainView->stackDragMode);
    // Four steps of 15: the third crosses 42, so two steps, 30 points, move both rows.
    for (int i = 1; i <= 4; ++i) {
        step(1.0 / 120);
        moveBoth({400.0 - 15 * i, 150}, {400.0 - 15 * i, 350});
    }
    // Nothing moves before 42 points; then every row by the mean step, and no key is played or wobbled.
    EXPECT_EQ(rowX(0), -1430);
    EXPECT_EQ(rowX(1), -730);
    // Both landings still played their notes, G4 at top-row x 1800 and G3 at bottom-row x 1100,
    // and nothing stops while dragging.
    EXPECT_EQ(sound->take(), (Calls{"play 67 0.9", "play 55 0.9"}));
    step(1.0 / 120);
    // Lifting while moving left carries both rows on to the next key: offsets 14.3 and 7.3 become
    // 15 and 8.
    touches({{1, ui::TouchPhase::ended, {340, 150}}, {2, ui::TouchPhase::ended, {340, 350}}});
    EXPECT_FALSE(mainView->stackDragMode);
    EXPECT_EQ(rowX(0), -1500);
    EXPECT_EQ(rowX(1), -800);
    EXPECT_EQ(storedOffset(0), 15);
    EXPECT_EQ(storedOffset(1), 8);
    EXPECT_EQ(sound->take(), (Calls{"stop 67", "stop 55"}));
}

TEST_F(MainViewTest, ASecondFingerLandingLaterIsNoStackDrag) {
    makeKeyboard(2);
    down(1, {400, 100});
    // 0.1 s between landings is too late for a stack.
    step(0.1);
    down(2, {400, 300});
    EXPECT_FALSE(mainView->stackDragMode);
}

TEST_F(MainViewTest, PinnedRowsDriftingTogetherTurnIntoAStack) {
    makeKeyboard(2);
    down(1, {300, 100});
    move(1, {320, 100});
    // The 43-point total crosses the threshold and its 23-point move counts in full; with the last
    // 7 the row is 30 points right, at -1370.
    move(1, {343, 100});
    move(1, {350, 100});
    EXPECT_EQ(rowX(0), -1370);
    EXPECT_EQ(rowX(1), -670) << "the pinned row follows";
    EXPECT_FALSE(mainView->stackDragMode) << "30 points each is not yet a stack";
    // One more point makes the drift exceed 30 and turns it into a stack drag.
    move(1, {351, 100});
    EXPECT_TRUE(mainView->stackDragMode);
}

TEST_F(MainViewTest, WithoutLockRowsEachRowMovesAndSnapsAlone) {
    Settings::setLockRows(false);
    makeKeyboard(2);
    // Unlocked, each row may scroll over the whole 2900-point width on its own.
    EXPECT_EQ(mainView->keyboardViews[0]->scrollRange, (ScrollRange{0, 2900}));
    EXPECT_EQ(mainView->keyboardViews[1]->scrollRange, (ScrollRange{0, 2900}));
    down(1, {400, 100});
    drag(1, {400, 100}, {250, 100}, 10, 1.0 / 120);
    step(1.0 / 120);
    up(1, {250, 100});
    EXPECT_EQ(rowX(0), -1600);
    // The bottom row never moved, but the last lift still stores its offset, 700 / 100 = 7.
    EXPECT_EQ(rowX(1), -700);
    EXPECT_EQ(storedOffset(1), 7);
}

TEST_F(MainViewTest, LiftingOneOfTwoFingersLeavesPinnedRowsWhereTheyAre) {
    makeKeyboard(2);
    down(1, {400, 100});
    // 70 points in steps of 10: the total passes 42 at the fifth step, so three steps, 30 points,
    // move both pinned rows.
    drag(1, {400, 100}, {330, 100}, 7, 1.0 / 120);
    step(0.2);
    // A tap by a second finger on the bottom row neither snaps nor moves the rows while finger 1
    // stays down.
    down(2, {600, 300});
    up(2, {600, 300});
    EXPECT_EQ(rowX(0), -1430);
    EXPECT_EQ(rowX(1), -730);
    // The last lift snaps every row by the remaining finger's last move, which went left.
    up(1, {330, 100});
    EXPECT_EQ(rowX(0), -1500);
    EXPECT_EQ(rowX(1), -800);
}

class RangeTest : public MainViewTest {
protected:
    // Two 1000-point rows (15 white keys, 9 on screen) on a 600-point screen at -100 and -300.
    void SetUp() override {
        MainViewTest::SetUp();
        // Short's range, 48 to 72, holds 15 white keys; 9 on a 600-point screen make each 66.67
        // points, so a row is 1000 points.
        Settings::setWhiteKeysOnScreen(9);
        Settings::setNumberOfRows(2);
        mainView = MainView::make(makeInstrument("Short", 48, 72, "Short"), {0, 0, 600, 403});
        window->addSubview(mainView);
        window->layoutIfNeeded();
        // The rows are placed by hand, and the ranges are recomputed from those positions.
        place(-100, -300);
        mainView->updateScrollRanges();
    }
    void place(double top, double bottom) {
        // Sets only x, keeping each row's size and y.
        for (auto [row, x] : {std::pair{0, top}, {1, bottom}}) {
            auto frame = mainView->keyboardViews[std::size_t(row)]->frame();
            frame.origin.x = x;
            mainView->keyboardViews[std::size_t(row)]->setFrame(frame);
        }
    }
};

TEST_F(RangeTest, PinnedRowsShareTheirLimits) {
    EXPECT_EQ(mainView->keyboardViews[0]->frame().size.width, 1000);
    // Each range is 800 wide, and the bottom row's is shifted by 200, the gap between the rows' x.
    EXPECT_EQ(mainView->keyboardViews[0]->scrollRange, (ScrollRange{0, 800}));
    EXPECT_EQ(mainView->keyboardViews[1]->scrollRange, (ScrollRange{200, 1000}));
}

TEST_F(RangeTest, AlignmentMovesTheGroupOrEachRowOnItsOwn) {
    place(20, -300);
    // The top row is 20 points past its left limit: without the third flag both rows move back by
    // 20, the bottom to -320, stored as 320 / (1000 / 15) = 4.8.
    mainView->alignRows(false, false, false);
    EXPECT_EQ(rowX(0), 0);
    EXPECT_EQ(rowX(1), -320);
    EXPECT_NEAR(*storedOffset(1), 4.8, 1e-9); // white keys 1000 / 15 wide

    place(20, -300);
    // With the third flag set only the top row moves; the bottom stays at -300.
    mainView->alignRows(false, false, true);
    EXPECT_EQ(rowX(0), 0);
    EXPECT_EQ(rowX(1), -300);
}

TEST_F(MainViewTest, AChosenInstrumentBecomesCurrentOnlyOnceItHasLoaded) {
    int changes = 0;
    // Counts announcements of a main view change; their object must be the shared main view.
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        mainViewChangedNotification, nullptr, [&](const foundation::Notification& note) {
            EXPECT_EQ(note.object, MainView::shared().get());
            ++changes;
        });
    std::vector<foundation::Alert> alerts;
    // Alerts are collected instead of shown.
    foundation::AlertSink::setPresenter([&](const foundation::Alert& alert) { alerts.push_back(alert); });
    const std::string documents = documentsPath();
    makeKeyboard(1, 700, makeInstrument("home/Documents/My_Keys"));
    // Building the main view announces once, and the path under the documents folder is stored
    // with the ${documents} prefix.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(foundation::UserDefaults::standard().stringForKey("instrument"), "${documents}/My_Keys");
    // The load is requested only after 10 ms on the main queue, not yet at 9 ms.
    step(0.009);
    EXPECT_TRUE(sound->loads.empty());
    step(0.001);
    EXPECT_EQ(sound->loads, Calls{"Test Keys"});

    // Paths under the bundle folder are stored with the ${bundle} prefix.
    ScopedEnvironment bundle("TESSALY_BUNDLE", root / "bundle");
    auto choose = [&](const std::string& folder, const std::string& title,
                      std::optional<InstrumentLoadFailure> outcome) {
        mainView->setInstrument(makeInstrument(folder, 36, 84, title));
        EXPECT_EQ(changes, 1) << title << ": nothing changes before the load";
        step(0.01);
        ASSERT_EQ(sound->loads.back(), title);
        // The load is answered with the given outcome, as the sampler's completion would be.
        sound->completions.back()(outcome);
        step(0.01);
    };
    // A failed load leaves the instrument, the stored path and the change count as they were, and
    // shows one alert with the title and reason.
    choose("bundle/Instruments/Broken", "Broken", InstrumentLoadFailure{"Broken", "no samples found"});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(mainView->instrument()->title, "Test Keys");
    EXPECT_EQ(foundation::UserDefaults::standard().stringForKey("instrument"), "${documents}/My_Keys");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], (foundation::Alert{"Error loading instrument", "Broken: no samples found"}));

    // A load with no failure makes the instrument current, announces the change once and stores
    // its path.
    choose("bundle/Instruments/Bundled", "Bundled", std::nullopt);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(mainView->instrument()->title, "Bundled");
    EXPECT_EQ(foundation::UserDefaults::standard().stringForKey("instrument"),
              "${bundle}/Instruments/Bundled");
    EXPECT_EQ(alerts.size(), 1u);
    // The presenter and observer capture this test's locals by reference, so both are removed
    // before it returns.
    foundation::AlertSink::setPresenter(nullptr);
    foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(MainViewTest, ViewsBuiltWithTheInstrumentTheSoundHoldsLoadNothing) {
    // The sound reports that it already holds an instrument titled Test Keys.
    sound->held = {"Test Keys"};
    makeKeyboard();
    settle();
    EXPECT_TRUE(sound->loads.empty());
    // Another instrument, or this one chosen again (its files changed), loads all the same.
    mainView->setInstrument(mainView->instrument());
    settle();
    EXPECT_EQ(sound->loads, Calls{"Test Keys"});
}

} // namespace
} // namespace tessaly
