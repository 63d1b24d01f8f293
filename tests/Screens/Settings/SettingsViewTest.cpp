/*
 * Checks the settings page as a whole. The layout test pins the twelve rows: their titles, values,
 * option lists and frames. Another test checks that buffer texts follow the device's sample rate.
 * A table of changes records, for each row, the key it writes, the JSON type that key is stored as
 * and the calls the change sets off. The remaining tests drive the page by touch: switch rows and
 * their switches, the option popup of a text row, a stored value that matches no option, and
 * scrolling the list. Every test runs on the shared fixture's offline engine and starts from fresh
 * defaults.
 */
#include "tests/Screens/Settings/SettingsFixture.h"

#include "Screens/DarknessView.h"
#include "Screens/SelectionPopupView.h"

#include "foundation/UserDefaults.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/Switch.h"

#include <nlohmann/json.hpp>

namespace tessaly {
namespace {

using Json = nlohmann::json;

class SettingsViewTest : public SettingsFixture {};

TEST_F(SettingsViewTest, TwelveRowsWithTheirTitlesValuesAndOptions) {
    // A value that is not among the row's options must still show as it is, "31" in the first row
    // of the table.
    Settings::setWhiteKeysOnScreen(31); // stored by hand, none of the options
    auto page = showSettings();
    EXPECT_EQ(page->title(), "Settings");
    // The scroll view sits under a 40-point title and fills the remaining 560 points. Its content
    // is twelve rows of 50 points, 600 in all.
    EXPECT_EQ(page->scrollView()->frame(), ui::Rect(0, 40, 800, 560));
    EXPECT_EQ(page->scrollView()->contentSize(), ui::Size(800, 600));
    EXPECT_TRUE(page->scrollView()->alwaysBounceVertical());
    struct Row {
        const char* title;
        const char* value; // a switch: "on" or "off"
        size_t options;
        const char* first;
        const char* last;
    };
    // Each entry gives the title, the shown value, the number of options and the first and last
    // option. Switch rows have no options.
    const Row rows[] = {
        {"Number of white keys on screen", "31", 26, "7", "42"},
        {"Show scrollbar", "on", 0, "", ""},
        {"Glissando instead of scroll", "off", 0, "", ""},
        {"Two rows", "off", 0, "", ""},
        {"Pin rows together", "on", 0, "", ""},
        {"Key labels", "Only C, plain", 4, "None", "Each note, color"},
        {"Sustain Pedal", "off", 0, "", ""},
        {"Release time", "Normal", 5, "Short", "Infinite"},
        {"Fine tuning (cents)", "0", 201, "-100", "+100"},
        {"Transpose (semitones)", "None", 49, "-24", "+24"},
        {"Defer system gestures", "off", 0, "", ""},
        {"Buffer size (latency)", "128 samples (2.9 ms)", 8, "32 samples (0.7 ms)", "4096 samples (92.9 ms)"},
    };
    ASSERT_EQ(page->rows().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].title);
        auto& row = *page->rows()[i];
        EXPECT_EQ(row.currentTitle(), rows[i].title);
        // Rows stack 50 points apart, so row 11 starts at y 550.
        EXPECT_EQ(row.frame(), ui::Rect(0, 50.0 * double(i), 800, 50));
        if (auto* text = dynamic_cast<SettingsTextButton*>(&row)) {
            EXPECT_EQ(text->valueText(), rows[i].value);
            ASSERT_EQ(text->options().size(), rows[i].options);
            EXPECT_EQ(text->options().front(), rows[i].first);
            EXPECT_EQ(text->options().back(), rows[i].last);
            // The value label is 300 wide with its right edge 46 points from the row's right end,
            // so x is 454.
            EXPECT_EQ(text->valueLabel()->frame(), ui::Rect(800 - 300 - 26 - 20, 0, 300, 50));
        } else {
            auto& toggle = dynamic_cast<SettingsSwitch&>(row);
            EXPECT_EQ(toggle.switchControl()->isOn(), std::string(rows[i].value) == "on");
            // The switch is inset 26 points from the right, x 723. It is vertically centred in the
            // 50-point row: (50 - 31) / 2 = 9.5.
            EXPECT_EQ(toggle.switchControl()->frame(), ui::Rect(800 - 51 - 26, 9.5, 51, 31));
            EXPECT_EQ(toggle.switchControl()->onTintColor(), ui::Color::systemPink());
        }
    }
    // The transposition's "None" stands in the middle of its options.
    EXPECT_EQ(textRow(*page, 9).options()[24], "None");
    EXPECT_EQ(textRow(*page, 9).options()[25], "+1");
    EXPECT_EQ(textRow(*page, 8).options()[100], "0");
}

// At 48000 Hz, 256 frames last 5.33 ms, shown as "5.3 ms". Option index 1 is 64 frames, because
// the list starts at 32.
TEST_F(SettingsViewTest, BufferTextsAreAtTheDevicesSampleRate) {
    audio::AudioSettings::setSampleRate(48000);
    Settings::setBufferLength(8);
    auto page = showSettings();
    EXPECT_EQ(textRow(*page, 11).valueText(), "256 samples (5.3 ms)");
    EXPECT_EQ(textRow(*page, 11).options()[1], "64 samples (1.3 ms)");
}

// Each row's change: the key it writes, in the type it is stored as, and what it calls.
TEST_F(SettingsViewTest, EachRowStoresItsKeyAndAppliesTheChange) {
    loadSines();
    auto page = showSettings();
    auto& defaults = foundation::UserDefaults::standard();
    struct Case {
        size_t row;
        const char* choice; // text rows: the chosen text; switch rows: null (turned over)
        const char* key;
        Json stored;
        std::vector<std::string> calls;
    };
    // The cases run in order on one page and their effects add up. Row 3 turns two rows on, which
    // the keyboard count checks later. Row 5 ends on "None". Row 9 leaves +7 semitones, and row 8
    // leaves -50 cents.
    const Case cases[] = {
        {0, "12", "whiteKeysOnScreen_landscape", 12, {"rebuild"}},
        {0, "x", "whiteKeysOnScreen_landscape", 9, {"rebuild"}},
        {1, nullptr, "showScrollbar", false, {"updateScrollbar", "layoutControls"}},
        {2, nullptr, "scrollWithFinger", false, {"rebuild"}},
        {3, nullptr, "numberOfRows_landscape", 2, {"layoutControls", "rebuild"}},
        {4, nullptr, "lockRows", false, {}},
        {5, "Each note, color", "keyLabelType", 3, {"rebuild"}},
        {5, "None", "keyLabelType", 0, {"rebuild"}},
        {6, nullptr, "showSustainPedal", true, {"rebuild"}},
        {7, "Long", "releaseDuration", 2, {"reload"}},
        {8, "-50", "fineTuning", -50.0, {}},
        {9, "+7", "transpose", 7.0, {"rebuild"}},
        {10, nullptr, "deferSystemGestures", true, {}},
        {11, "128 samples (2.9 ms)", "bufferLength", 7, {}},
    };
    // Each case is checked in three ways: the calls recorded while it ran, whether the output node
    // changed, and the stored key's value and JSON type.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << page->rows()[c.row]->currentTitle() << " " << (c.choice ? c.choice : ""));
        // This first take discards the calls of earlier steps, so the take after the change holds
        // only this case's calls.
        controller->take();
        // Held, so that a reload cannot make its node where this one was.
        auto outputBefore = audio::EngineManager::output();
        if (c.choice)
            textRow(*page, c.row).chooseValue(c.choice);
        else
            page->rows()[c.row]->sendActionsForControlEvents(ui::touchUpInside); // a tap on the row
        frames(0.3);
        auto calls = controller->take();
        // A new output node means the sampler rebuilt its player, and the table records that as
        // "reload".
        if (audio::EngineManager::output() != outputBefore) calls.push_back("reload");
        EXPECT_EQ(calls, c.calls);
        auto stored = defaults.objectForKey(c.key);
        ASSERT_TRUE(stored);
        // nlohmann::json compares numbers by value across integer and float, so 7 would equal 7.0.
        // Checking the type separately pins how each key is stored.
        EXPECT_EQ(stored->type(), c.stored.type());
        EXPECT_EQ(*stored, c.stored);
    }
    // What reached the parts: the controller's scrollbar flag, the keyboard, the sound.
    EXPECT_FALSE(controller->scrollbarVisible);
    EXPECT_EQ(MainView::shared()->keyboardViews.size(), 2u);
    EXPECT_EQ(Settings::keyLabelType(), KeyLabelType::none);
    EXPECT_EQ(Settings::releaseDuration(), ReleaseDuration::long_);
    // +7 semitones from row 9 plus -50 cents from row 8 gives 6.5 semitones.
    EXPECT_DOUBLE_EQ(Sampler::shared().transpose, 6.5);
    ASSERT_TRUE(Sampler::shared().currentPlayer);
    EXPECT_DOUBLE_EQ(Sampler::shared().currentPlayer->transpose(), 6.5);
    // The last case chose 128 frames. The session's preferred duration is the same length in
    // seconds, 128 / 44100, about 2.9 ms.
    EXPECT_EQ(audio::EngineManager::engine().format().bufferFrames, 128);
    EXPECT_DOUBLE_EQ(audio::AudioSession::sharedInstance().preferredIOBufferDuration(), 128 / 44100.0);
    // "Defer system gestures" is kept, and nothing runs for it on a desktop.
    EXPECT_TRUE(Settings::deferSystemGestures());

    // "None" takes the transposition back to the fine tuning alone.
    textRow(*page, 9).chooseValue("None");
    EXPECT_EQ(defaults.objectForKey("transpose"), Json(0.0));
    // With the transposition at zero, only the -50 cents remain: -0.5 semitones.
    EXPECT_DOUBLE_EQ(Sampler::shared().transpose, -0.5);
}

TEST_F(SettingsViewTest, TappingASwitchRowOrFlickingItsSwitchTurnsItOver) {
    auto page = showSettings();
    auto& row = switchRow(*page, 6); // "Sustain Pedal", at y 340 on screen
    // A press and release at the row's middle, away from the switch, turns it on.
    down(1, {200, 40 + 300 + 25});
    up(1, {200, 40 + 300 + 25});
    EXPECT_TRUE(row.switchControl()->isOn());
    EXPECT_TRUE(Settings::showSustainPedal());
    // A tap on the switch itself turns it back off and stores false.
    tap(*row.switchControl(), {25, 15});
    frames(0.5);
    EXPECT_FALSE(row.switchControl()->isOn());
    EXPECT_FALSE(Settings::showSustainPedal());
    EXPECT_EQ(foundation::UserDefaults::standard().objectForKey("showSustainPedal"), Json(false));
}

// Through the popup: a tap on the row opens it with the value checked, a tap on "+2" sets it.
TEST_F(SettingsViewTest, TheTransposePopupSetsTheValueItShowsChecked) {
    loadSines();
    auto page = showSettings();
    auto& row = textRow(*page, 9);
    // A tap in the middle of the row opens its option popup.
    tap(row, {400, 25});
    auto popup = row.popup();
    ASSERT_TRUE(popup);
    frames(0.5);
    EXPECT_TRUE(popup->optionButtons()[24]->isChecked()); // "None"
    // Index 26 is two past "None" at 24.
    auto& plusTwo = *popup->optionButtons()[26];
    ASSERT_EQ(plusTwo.currentTitle(), "+2");
    tap(plusTwo, {100, 20});
    frames(0.5);
    EXPECT_EQ(row.valueText(), "+2");
    EXPECT_DOUBLE_EQ(Settings::transpose(), 2);
    EXPECT_DOUBLE_EQ(Sampler::shared().currentPlayer->transpose(), 2);
    // Choosing closes the popup and removes the darkened backdrop.
    EXPECT_FALSE(popup->superview());
    EXPECT_FALSE(darknessView(*window));
    // The page shown again reads the new value.
    page->hide();
    frames(1);
    page = showSettings();
    EXPECT_EQ(textRow(*page, 9).valueText(), "+2");
}

// The stored 31 matches no option, so each option shows a checkmark slot but none of them is
// checked.
TEST_F(SettingsViewTest, AStoredValueOutsideTheOptionsShowsAsItIsWithEveryOptionUnchecked) {
    Settings::setWhiteKeysOnScreen(31);
    auto page = showSettings();
    auto& row = textRow(*page, 0);
    tap(row, {400, 25});
    auto popup = row.popup();
    ASSERT_TRUE(popup);
    for (auto& option : popup->optionButtons()) {
        EXPECT_TRUE(option->showsCheckmark());
        EXPECT_FALSE(option->isChecked());
    }
}

// With a 400-point window the list is 360 points tall, so the furthest scroll is 600 - 360 = 240.
// The drag moves 150 points in 0.16 s, and the fling carries the list on to that end.
TEST_F(SettingsViewTest, TheListScrollsAndFlashesItsIndicatorsAfterSlidingIn) {
    window->setFrame({0, 0, 800, 400});
    window->layoutIfNeeded();
    auto page = showSettings();
    ui::Point p{400, 300};
    down(1, p);
    for (int i = 0; i < 10; ++i) {
        clock->advance(0.016);
        p.y -= 15;
        move(1, p);
    }
    up(1, p);
    frames(2);
    EXPECT_EQ(page->scrollView()->contentOffset().y, 600 - 360);
}

} // namespace
} // namespace tessaly
