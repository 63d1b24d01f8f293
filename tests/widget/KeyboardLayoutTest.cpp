/*
 * Tests the piano widget's keyboard. keyPosition turns a note into an x offset from a
 * 168-unit-per-octave table. The entry view lays out one IntentButton per note of its range, sized
 * from the widget's size. Black keys sit above white ones, and taps reach the key drawn at that
 * point. Further tests cover keys whose images are missing, KeyView's image layout, and Key names.
 */
#include "widget/Key.h"
#include "widget/KeyPosition.h"
#include "widget/KeyView.h"
#include "widget/PianoWidgetEntryView.h"
#include "widget/PlayNoteIntent.h"
#include "widgetkit/IntentButton.h"

#include "ui/Image.h"
#include "ui/ImageView.h"

#include "tests/TestSupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>

using namespace tessaly::widget;
using tessaly::isBlackKey;

namespace {

// Each pitch class's left edge, in units of a 168-unit octave counted from C. White keys fall on
// multiples of 24, which is 168 / 7.
constexpr std::array<int, 12> unitsFromC = {0, 15, 24, 43, 48, 72, 85, 96, 113, 120, 141, 144};

std::shared_ptr<PianoWidgetEntryView> keyboardOfSize(double width, double height) {
    // The range 60 to 71 is one octave, 12 keys.
    auto view = std::make_shared<PianoWidgetEntryView>(tessaly::InstrumentRange{60, 71});
    view->setFrame({0, 0, width, height});
    view->layoutIfNeeded();
    return view;
}

int noteOf(const widgetkit::IntentButton& button) {
    // Every key button is expected to carry a PlayNoteIntent.
    return std::dynamic_pointer_cast<tessaly::PlayNoteIntent>(button.intent())->note();
}

const widgetkit::IntentButton& buttonOf(const PianoWidgetEntryView& view, int note) {
    for (auto& sub : view.subviews()) {
        // The reference cast throws std::bad_cast if any subview is not an IntentButton. A missing
        // note throws below, so a test fails instead of reading a dangling reference.
        auto& button = dynamic_cast<const widgetkit::IntentButton&>(*sub);
        if (noteOf(button) == note) return button;
    }
    throw std::runtime_error("no key for note " + std::to_string(note));
}

TEST(KeyPositionTest, OctaveOffsetsFollowTheKeyPositionTable) {
    // With an octave 420 points wide, one table unit is 2.5 points.
    const double octave = 168 * 2.5;
    for (int pitchClass = 0; pitchClass < 12; ++pitchClass) {
        SCOPED_TRACE(pitchClass);
        EXPECT_DOUBLE_EQ(keyPosition(60 + pitchClass, octave) - keyPosition(60, octave),
                         unitsFromC[pitchClass] * 2.5);
    }
    // Note 60 lies five octaves above note 0, so it sits at 5 × 100 = 500.
    EXPECT_DOUBLE_EQ(keyPosition(60, 100), 500);
    EXPECT_DOUBLE_EQ(keyPosition(0, 100), 0);
}

// The keys' frames at a few widget sizes: white keys W / 7 wide and H high, black keys 14/24 of
// that wide and 0.57 H high, each at x = octave × table / 168 from the C.
TEST(KeyboardLayoutTest, KeyFramesFollowTheTableAtSeveralSizes) {
    const std::array<ui::Size, 4> sizes = {{{329, 155}, {329, 153}, {160, 70}, {234, 24}}};
    for (ui::Size size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        auto view = keyboardOfSize(size.width, size.height);
        ASSERT_EQ(view->subviews().size(), 12u);
        const double white = size.width / 7;
        for (int note = 60; note <= 71; ++note) {
            SCOPED_TRACE(note);
            const bool black = isBlackKey(note);
            ui::Rect frame = buttonOf(*view, note).frame();
            // At a width of 329, the white key is 47 wide. C sharp then sits at 7 × 47 × 15 / 168
            // = 29.375 and is 47 × 14 / 24 ≈ 27.42 wide, as MediumWidgetExampleKeys spells out.
            EXPECT_NEAR(frame.minX(), 7 * white * unitsFromC[note - 60] / 168, 1e-9);
            EXPECT_DOUBLE_EQ(frame.minY(), 0);
            EXPECT_NEAR(frame.width(), black ? white * 14 / 24 : white, 1e-9);
            EXPECT_NEAR(frame.height(), black ? size.height * 0.57 : size.height, 1e-9);
        }
    }
}

TEST(KeyboardLayoutTest, MediumWidgetExampleKeys) {
    auto view = keyboardOfSize(329, 155);
    ui::Rect cSharp = buttonOf(*view, 61).frame();
    EXPECT_DOUBLE_EQ(cSharp.minX(), 29.375);
    EXPECT_NEAR(cSharp.width(), 27.4166, 1e-3);
    EXPECT_NEAR(cSharp.height(), 88.35, 1e-9);
    // B sits at 329 × 144 / 168 = 282 and is a full white key, 47 wide.
    EXPECT_DOUBLE_EQ(buttonOf(*view, 71).frame().minX(), 282);
    EXPECT_DOUBLE_EQ(buttonOf(*view, 71).frame().width(), 47);
}

TEST(KeyboardLayoutTest, ZeroWidthHasNoKeys) {
    // With no width, no keys are built. A later resize must still create them.
    EXPECT_TRUE(keyboardOfSize(0, 155)->subviews().empty());
    // A view that grows from nothing gets its keys.
    auto view = keyboardOfSize(0, 155);
    view->setFrame({0, 0, 329, 155});
    view->layoutIfNeeded();
    EXPECT_EQ(view->subviews().size(), 12u);
}

TEST(KeyboardLayoutTest, BlackKeysLieAboveWhiteKeys) {
    auto view = keyboardOfSize(329, 155);
    bool seenBlack = false;
    for (auto& sub : view->subviews()) {
        const bool black = isBlackKey(noteOf(dynamic_cast<widgetkit::IntentButton&>(*sub)));
        // Black keys get z 1 and come after all white keys in subview order. Both the z value and
        // the order put them on top.
        EXPECT_EQ(sub->zPosition(), black ? 1 : 0);
        EXPECT_FALSE(seenBlack && !black) << "a white key is stacked above a black key";
        seenBlack = seenBlack || black;
    }
}

// A tap lands on the key drawn there: the upper part between two white keys is the black key,
// the lower part is the white key.
TEST(KeyboardLayoutTest, TapsHitTheirKeysNotes) {
    auto view = keyboardOfSize(329, 153);
    struct Tap {
        double x, y;
        int note;
    };
    // At a height of 153, black keys end at 153 × 0.57 ≈ 87.2. A tap at y 40 therefore lands on a
    // black key, and one at y 140 lands on the white key below it. The last two taps probe the
    // first and last keys' far corners.
    const std::array<Tap, 14> taps = {{{23, 140, 60},
                                       {40, 40, 61},
                                       {70, 140, 62},
                                       {95, 40, 63},
                                       {117, 140, 64},
                                       {164, 140, 65},
                                       {175, 40, 66},
                                       {211, 140, 67},
                                       {230, 40, 68},
                                       {258, 140, 69},
                                       {285, 40, 70},
                                       {305, 140, 71},
                                       {1, 1, 60},
                                       {328, 152, 71}}};
    for (const Tap& tap : taps) {
        SCOPED_TRACE(testing::Message() << tap.x << ", " << tap.y);
        auto hit = view->hitTest({tap.x, tap.y}, nullptr);
        auto* button = widgetkit::IntentButton::enclosing(hit.get());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(noteOf(*button), tap.note);
    }
    // x 329 is the right edge, which no key contains.
    EXPECT_EQ(view->hitTest({329, 10}, nullptr), nullptr);
}

// A bundle without the key images leaves the keys blank, and every key still taps to its note.
TEST(KeyboardLayoutTest, KeysWithoutImagesAreBlankAndStillTapToTheirNotes) {
    std::shared_ptr<PianoWidgetEntryView> view;
    {
        TemporaryDirectory emptyBundle;
        // The empty bundle and its environment variable last only for this scope. Clearing the
        // image cache keeps earlier loads from supplying images.
        ScopedEnvironment bundle("TESSALY_BUNDLE", emptyBundle.path());
        ui::Image::clearCache();
        view = keyboardOfSize(329, 153);
    }
    // Cleared again, so later tests do not reuse images looked up in the empty bundle.
    ui::Image::clearCache();
    for (auto& sub : view->subviews())
        for (auto& part : dynamic_cast<widgetkit::IntentButton&>(*sub).label()->subviews())
            EXPECT_EQ(std::dynamic_pointer_cast<ui::ImageView>(part)->image(), nullptr);
    for (auto [x, y, note] : {std::tuple{117.0, 140.0, 64}, std::tuple{285.0, 40.0, 70}}) {
        auto* button = widgetkit::IntentButton::enclosing(view->hitTest({x, y}, nullptr).get());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(noteOf(*button), note);
    }
}

TEST(KeyViewTest, WhiteKeysStackTopAndBottomImagesBlackKeysStretchOne) {
    auto white = std::make_shared<KeyView>(std::make_shared<Key>(64));
    white->setFrame({0, 0, 40, 100});
    white->layoutIfNeeded();
    ASSERT_EQ(white->subviews().size(), 2u);
    EXPECT_EQ(white->subviews()[0]->frame().width(), 40);
    // A white key splits its height at 0.57: a 57-point top image over a 43-point bottom one.
    EXPECT_NEAR(white->subviews()[0]->frame().height(), 57, 1e-9);
    EXPECT_NEAR(white->subviews()[1]->frame().minY(), 57, 1e-9);
    EXPECT_NEAR(white->subviews()[1]->frame().height(), 43, 1e-9);

    auto black = std::make_shared<KeyView>(std::make_shared<Key>(70));
    black->setFrame({0, 0, 20, 50});
    black->layoutIfNeeded();
    ASSERT_EQ(black->subviews().size(), 1u);
    // A black key stretches its single image over its whole bounds.
    EXPECT_EQ(black->subviews()[0]->frame(), ui::Rect(0, 0, 20, 50));
    // The build draws the smallest key images, which the key shows.
    EXPECT_NE(std::dynamic_pointer_cast<ui::ImageView>(black->subviews()[0])->image(), nullptr);
}

TEST(KeyTest, NamesAndDescriptionsAreUntransposed) {
    EXPECT_EQ(Key(60).name(), "C4");
    EXPECT_EQ(Key(70).name(), "A#4");
    // Note -1 is B in octave -1, since each octave starts at a multiple of 12 from note 0.
    EXPECT_EQ(Key(-1).name(), "B-1");
    EXPECT_EQ(Key(60).description(), "<Key: #60, C4>");
}

} // namespace
