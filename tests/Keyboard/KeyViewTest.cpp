/*
 * Tests the piano key and its view through KeyboardFixture: note names under transposition, which
 * key artwork a given size of black key in pixels picks, key and image-view frames, label layout
 * and colours for each label type, octave colour indexes, and what a press and a release do to
 * images, label position, timestamps and the sound log. Several KeyView values are static and are
 * set by constructing a view.
 */
#include "Keyboard/KeyView.h"
#include "Keyboard/Key.h"
#include "Keyboard/KeyLabel.h"
#include "tests/Keyboard/KeyboardFixture.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Screen.h"
#include "ui/Time.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

class KeyViewTest : public KeyboardFixture {
protected:
    void TearDown() override {
        // ImageSizeFollowsTheBlackKeyPixels reconfigures the main screen's scale, so the default
        // screen is put back for later tests.
        ui::Screen::main().configure({1024, 768}, 1);
        KeyboardFixture::TearDown();
    }
    // Each call makes a fresh Key; the 60 by 200 default is the key size the label-layout numbers
    // are worked out for.
    std::shared_ptr<KeyView> keyView(int note, KeyLabelType type = KeyLabelType::none, double width = 60,
                                     double height = 200) {
        return std::make_shared<KeyView>(std::make_shared<Key>(note), type, width, height);
    }
    std::shared_ptr<ui::Label> labelOf(const KeyView& view) {
        // The label is the first subview of octaveView; the cast gives null if that subview is not
        // a Label.
        return std::dynamic_pointer_cast<ui::Label>(view.octaveView->subviews().front());
    }
};

TEST_F(KeyViewTest, NamesFollowTheTranspositionTruncated) {
    struct Case {
        int note;
        double transpose;
        const char* name;
    };
    // The transposition is truncated, not rounded: 60 raised by 2.7 reads D4, like 60 raised by 2.
    // The ends are fixed too: note 0 lowered by one reads B-1 and 127 reads G9.
    for (const Case& c : {Case{60, 0, "C4"}, Case{61, 0, "C#4"}, Case{60, 2, "D4"}, Case{60, 2.7, "D4"},
                          Case{60, -1, "B3"}, Case{0, -1, "B-1"}, Case{127, 0, "G9"}}) {
        Settings::setTranspose(c.transpose);
        EXPECT_EQ(Key(c.note).name(), c.name) << c.note << " transposed by " << c.transpose;
    }
    // Back to no transposition so the description shows the plain name of note 60.
    Settings::setTranspose(0);
    EXPECT_EQ(Key(60).description(), "<Key: #60, C4>");
}

TEST_F(KeyViewTest, ImageSizeFollowsTheBlackKeyPixels) {
    // Below 280 pixels of black key the artwork is _very_small, from 280 to just under 700 it is
    // _small, and from 700 up it has no suffix.
    EXPECT_EQ(keyImageSizeSuffix(279.9), "_very_small");
    EXPECT_EQ(keyImageSizeSuffix(280), "_small");
    EXPECT_EQ(keyImageSizeSuffix(699.9), "_small");
    EXPECT_EQ(keyImageSizeSuffix(700), "");
    EXPECT_EQ(keyImageName(1, true, true, "_small"), "key_image_1_pressed_top_small");
    EXPECT_EQ(keyImageName(0, false, false, ""), "key_image_0_normal_bottom");

    // 200 points at scale 2: 114 points, 228 pixels; 420 points at scale 3: 718.2 pixels.
    struct Case {
        double rowHeight, scale;
        const char* suffix;
    };
    // The third case: 400 points at scale 2 gives a 228-point black key, 456 pixels, so _small.
    for (const Case& c : {Case{200, 2, "_very_small"}, Case{420, 3, ""}, Case{400, 2, "_small"}}) {
        ui::Screen::main().configure({1024, 768}, c.scale);
        auto white = keyView(60, KeyLabelType::none, 60, c.rowHeight);
        // blackKeyHeight is static and set by each construction to 57% of the row height.
        EXPECT_DOUBLE_EQ(KeyView::blackKeyHeight, c.rowHeight * 0.57);
        EXPECT_EQ(white->normalTopImage, ui::Image::named(keyImageName(0, false, true, c.suffix)));
        EXPECT_EQ(white->pressedBottomImage, ui::Image::named(keyImageName(0, true, false, c.suffix)));
        ASSERT_TRUE(white->normalTopImage) << "the artwork draws every key image";
        auto black = keyView(61, KeyLabelType::none, 60, c.rowHeight);
        EXPECT_EQ(black->normalTopImage, ui::Image::named(keyImageName(1, false, true, c.suffix)));
        // Black keys have no bottom half at all, neither a view nor images.
        EXPECT_FALSE(black->bottomImageView);
        EXPECT_FALSE(black->normalBottomImage);
    }
}

TEST_F(KeyViewTest, KeySizesAndImageViews) {
    auto white = keyView(62, KeyLabelType::none, 60, 200);
    EXPECT_EQ(white->frame(), ui::Rect(0, 0, 60, 200));
    const double blackHeight = 200 * 0.57;
    // The white key's top image covers the black-key height, 114 points; the bottom view fills the
    // remaining 86.
    EXPECT_EQ(white->topImageView->frame(), ui::Rect(0, 0, 60, blackHeight));
    EXPECT_NEAR(white->bottomImageView->frame().origin.y, blackHeight, 1e-9);
    EXPECT_NEAR(white->bottomImageView->frame().size.height, 200 - blackHeight, 1e-9);
    EXPECT_EQ(white->topImageView->image(), white->normalTopImage);
    EXPECT_EQ(white->backgroundColor(), ui::Color::black());
    auto black = keyView(63, KeyLabelType::none, 60, 200);
    // A black key is 35 points wide whatever width is passed, and only as tall as the black-key
    // part.
    EXPECT_EQ(black->frame(), ui::Rect(0, 0, 35, blackHeight));
    EXPECT_EQ(black->topImageView->frame(), black->bounds());
}

TEST_F(KeyViewTest, LabelLayoutOnASixtyPointKey) {
    // B = 86: lw 37, x 11.5, g 3, gap 7.705; the square label sits at 152.
    const auto colour = keyLabelLayout(KeyLabelType::colorEach, 60, 200, 86);
    EXPECT_EQ(colour.frame, ui::Rect(11.5, 152, 37, 37));
    EXPECT_DOUBLE_EQ(colour.fontSize, 17);
    EXPECT_DOUBLE_EQ(colour.cornerRadius, 3.7);
    const auto plain = keyLabelLayout(KeyLabelType::plainEach, 60, 200, 86);
    // The plain label sits 0.8 gaps lower than the coloured one and has no rounded corners.
    EXPECT_DOUBLE_EQ(plain.frame.origin.y, 152 + 0.8 * 7.705);
    EXPECT_DOUBLE_EQ(plain.cornerRadius, 0);
    // A lower part of 40: 39 is below 52.41, so the label is 0.7 x 39 high, centred in what is left.
    const auto flat = keyLabelLayout(KeyLabelType::colorEach, 60, 200, 40);
    EXPECT_DOUBLE_EQ(flat.frame.size.height, 0.7 * 39);
    // With 39 points below the black keys the label is 27.3 high, and its y works out to round(200
    // - 1 - 27.3 - 5.85) = 166.
    EXPECT_DOUBLE_EQ(flat.frame.origin.y, std::round(200 - 1 - 0.7 * 39 - 0.15 * 39));
    // The font is 0.45 of the label height, rounded: 0.45 x 27.3 = 12.285, so 12.
    EXPECT_DOUBLE_EQ(flat.fontSize, std::round(0.45 * 0.7 * 39));
}

TEST_F(KeyViewTest, LabelsOfTheFourTypes) {
    struct Case {
        KeyLabelType type;
        bool onC, onD;
    };
    for (const Case& c :
         {Case{KeyLabelType::none, false, false}, Case{KeyLabelType::plainSingle, true, false},
          Case{KeyLabelType::plainEach, true, true}, Case{KeyLabelType::colorEach, true, true}}) {
        // plainSingle labels only C, so 60 gets a label and 62 does not; the Each types label
        // every white key.
        EXPECT_EQ(bool(keyView(60, c.type)->octaveView), c.onC) << int(c.type);
        EXPECT_EQ(bool(keyView(62, c.type)->octaveView), c.onD) << int(c.type);
        EXPECT_FALSE(keyView(61, c.type)->octaveView) << "black keys carry no label";
    }

    auto plain = keyView(60, KeyLabelType::plainEach);
    EXPECT_EQ(plain->octaveView->frame(), ui::Rect(11.5, 152 + 0.8 * 7.705, 37, 37));
    EXPECT_TRUE(plain->octaveView->backgroundColor().isClear());
    EXPECT_EQ(labelOf(*plain)->textColor(), ui::Color::rgb255(192, 192, 192));
    EXPECT_EQ(labelOf(*plain)->text(), "C4");
    EXPECT_EQ(labelOf(*plain)->font().size, 17);
    EXPECT_EQ(labelOf(*plain)->textAlignment(), ui::TextAlignment::center);
    EXPECT_FALSE(plain->octaveView->isUserInteractionEnabled());
    // Being the last subview puts the label in front of both key images.
    EXPECT_EQ(plain->subviews().back(), plain->octaveView) << "the label is the front-most subview";

    auto colour = keyView(62, KeyLabelType::colorEach);
    EXPECT_EQ(colour->octaveView->frame(), ui::Rect(11.5, 152, 37, 37));
    // labelTop holds the resting y of the most recently laid-out label.
    EXPECT_EQ(KeyView::labelTop, 152);
    EXPECT_EQ(colour->octaveView->backgroundColor(), ui::Color::rgb255(179, 233, 203));
    EXPECT_DOUBLE_EQ(colour->octaveView->cornerRadius(), 3.7);
    EXPECT_FALSE(colour->octaveView->clipsToBounds());
    EXPECT_EQ(labelOf(*colour)->textColor(), ui::Color::black());
    EXPECT_EQ(labelOf(*colour)->text(), "D4");

    KeyView::labelTop = 5;
    // A view without a label leaves the static labelTop untouched.
    keyView(60, KeyLabelType::none);
    EXPECT_EQ(KeyView::labelTop, 5) << "no label leaves the resting y alone";
}

TEST_F(KeyViewTest, OctaveColoursFollowTheUntransposedNote) {
    // Every note below 36 shares index 0; from there the index rises by one every 12 notes, so 36
    // starts 1, 48 starts 2 and 120 starts 8.
    for (auto [note, index] : {std::pair{0, 0},
                               {23, 0},
                               {24, 0},
                               {35, 0},
                               {36, 1},
                               {47, 1},
                               {48, 2},
                               {119, 7},
                               {120, 8},
                               {127, 8}})
        EXPECT_EQ(octaveColorIndex(note), index) << note;
    EXPECT_EQ(octaveColor(127), ui::Color::rgb255(241, 187, 206));
}

TEST_F(KeyViewTest, PressAndReleaseSwitchLooksSoundAndTimes) {
    auto key = keyView(60, KeyLabelType::plainSingle);
    const double restingY = KeyView::labelTop;
    key->press(nullptr, 0.9);
    EXPECT_EQ(sound->take(), std::vector<std::string>{"play 60 0.9"});
    EXPECT_EQ(key->topImageView->image(), key->pressedTopImage);
    EXPECT_EQ(key->bottomImageView->image(), key->pressedBottomImage);
    // A press moves the label down 2 points from its resting y; the release puts it back.
    EXPECT_DOUBLE_EQ(key->octaveView->frame().origin.y, restingY + 2);
    const double firstPress = ui::absoluteTime();
    EXPECT_EQ(key->pressTime, firstPress);
    EXPECT_EQ(KeyView::lastPressTime, firstPress);

    key->setTransform(keyWobble(5, 200));
    key->release();
    EXPECT_EQ(sound->take(), std::vector<std::string>{"stop 60"});
    EXPECT_EQ(key->topImageView->image(), key->normalTopImage);
    EXPECT_EQ(key->bottomImageView->image(), key->normalBottomImage);
    EXPECT_DOUBLE_EQ(key->octaveView->frame().origin.y, restingY);
    step(0.1);
    // The release also springs the wobble transform back within 0.1 s.
    EXPECT_TRUE(key->presentationTransform().isIdentity()) << "the wobble springs back in 0.1 s";

    // Velocity 0 shows the press and keeps its time without sounding the note.
    step(2);
    key->press(nullptr, 0);
    EXPECT_TRUE(sound->take().empty());
    EXPECT_EQ(key->topImageView->image(), key->pressedTopImage);
    EXPECT_EQ(KeyView::previousPressTime, firstPress);
    // step(0.1) and step(2) put the second press 2.1 s after the first; the first press's time
    // moves into previousPressTime.
    EXPECT_NEAR(KeyView::lastPressTime, firstPress + 2.1, 1e-6);
}

TEST_F(KeyViewTest, HeldPedalLeavesTheNoteSounding) {
    auto pedal = SustainPedalView::make();
    pedal->setHighlighted(true);
    auto key = keyView(64);
    key->press(nullptr, 0.9);
    // With the pedal held, the release restores the key's look but sends no stop, so the note
    // keeps sounding.
    key->release();
    EXPECT_EQ(sound->take(), std::vector<std::string>{"play 64 0.9"});
    EXPECT_EQ(key->topImageView->image(), key->normalTopImage) << "the look is restored all the same";
    pedal->setHighlighted(false);
    key->press(nullptr, 0.9);
    key->release();
    // Once the pedal is up, a release sends its stop as usual.
    EXPECT_EQ(sound->take(), (std::vector<std::string>{"play 64 0.9", "stop 64"}));
}

} // namespace
} // namespace tessaly
