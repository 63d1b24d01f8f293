// The instrument tile: its layout at any size, what it shows for each kind of instrument, its
// press springs, its picture decoded in the background, and the bank button with its popup.
#include "tests/Screens/InstrumentChooser/ChooserFixture.h"

#include "Keyboard/PushableButton.h"
#include "Screens/MenuButton.h"
#include "Sound/GeneralMIDIProgramNames.h"
#include "tests/TestSupport/SoundBankFixture.h"
#include "ui/ScrollView.h"

namespace tessaly {
namespace {

using ui::Rect;

// Tiles are tested either on their own, built by hand and laid out at once, or on the opened page.
// Banks are written to Documents with an optional program stored beforehand, so the chooser reads
// that program when it lists the bank.
class InstrumentCellTest : public ChooserFixture {
protected:
    // A tile of its own, `side` points square, for an instrument that is not on disk.
    std::shared_ptr<InstrumentCell> standaloneTile(double side, std::shared_ptr<Instrument> instrument) {
        // The frame is set before the instrument and the layout is forced, so the frames read
        // right after come from `side` without running any frames.
        auto cell = InstrumentCell::make();
        cell->setFrame({0, 0, side, side});
        cell->setInstrument(std::move(instrument));
        cell->layoutIfNeeded();
        return cell;
    }
    static std::shared_ptr<Instrument> instrumentNamed(const std::string& title, InstrumentType type) {
        auto instrument = std::make_shared<Instrument>();
        instrument->title = title;
        // Every type gets the same details text, so the bank cases can check it is still set on
        // the label while the label is hidden.
        instrument->details = "Concert harp, plucked and strummed";
        instrument->directory = "/nowhere/" + title;
        instrument->type = type;
        return instrument;
    }
    // Folder and sf2 share one name, which becomes the instrument's title ("Bank" in the tests
    // below). The sf2 file's own path is returned, the form Instrument::fromPath is given.
    std::string addBank(const std::string& folder, int storedPreset = -1) {
        root.mkdir("home/Documents/" + folder);
        sound_bank_fixture::writeSf2(documents() + "/" + folder + "/" + folder + ".sf2");
        // A negative `storedPreset` (the default) leaves the preset key unset.
        if (storedPreset >= 0)
            foundation::UserDefaults::standard().setInteger(presetKey(folder), storedPreset);
        return documents() + "/" + folder + "/" + folder + ".sf2";
    }
};

TEST_F(InstrumentCellTest, LaysItselfOutAtTheNominalSizeAndInProportion) {
    struct Case {
        double side;
        Rect picture, title, details;
        double titleSize, detailsSize, bankSize;
    };
    // Sizes scale by k = side / 210. At 560, k = 8 / 3: margins 15k = 40, title font 18k = 48,
    // details 11k = 88/3, bank 14k = 112/3. The picture is 0.63 of the side, 352.8 rounded to 353,
    // and the gap 5k = 13.3 rounds to 13, so the title starts at 366.
    const Case cases[] = {
        // 210 points: margins 15, gaps 5, the picture 132 high, the rest 68 shared 30 / 33.
        {210, {0, 0, 210, 132}, {15, 137, 180, 30}, {15, 167, 180, 33}, 18, 11, 14},
        // Twice as large: margins and fonts double, the heights are rounded from their shares (the
        // picture 264.6 to 265, the title 0.44 of 135 to 59).
        {420, {0, 0, 420, 265}, {30, 275, 360, 59}, {30, 334, 360, 66}, 36, 22, 28},
        // A tile of 560 (a 2560 x 1440 window): k = 8 / 3, the gap 13.
        {560, {0, 0, 560, 353}, {40, 366, 480, 80}, {40, 446, 480, 88}, 48, 88.0 / 3, 112.0 / 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        auto tile = standaloneTile(c.side, instrumentNamed("Harp", InstrumentType::samples));
        const double w = c.side;
        EXPECT_EQ(tile->imageView()->frame(), c.picture);
        expectNear(tile->titleLabel()->frame(), c.title);
        expectNear(tile->detailsLabel()->frame(), c.details);
        // The bank button takes the details label's frame; one of the two is hidden depending on
        // the type.
        expectNear(tile->selectBankButton()->frame(), c.details);
        // Shadow margin, delete button and checkmark inset stay fixed at every size; only the
        // picture, text and fonts scale.
        EXPECT_EQ(tile->shadow()->frame(), Rect(-45, -45, w + 90, w + 90));
        EXPECT_EQ(tile->selectedInstrumentIcon()->center(), ui::Point(w - 20, 20));
        EXPECT_EQ(tile->deleteButton()->frame(), Rect(-17, -17, 34, 34));
        EXPECT_DOUBLE_EQ(tile->titleLabel()->font().size, c.titleSize);
        EXPECT_EQ(tile->titleLabel()->font().weight, ui::FontWeight::medium);
        EXPECT_DOUBLE_EQ(tile->detailsLabel()->font().size, c.detailsSize);
        EXPECT_DOUBLE_EQ(tile->selectBankButton()->titleLabel()->font().size, c.bankSize);
    }
}

TEST_F(InstrumentCellTest, BanksShowTheirProgramOnAButtonAndTheOthersTheirDetails) {
    const auto& names = generalMIDIProgramNames();
    struct Case {
        InstrumentType type;
        int preset;
        bool bankButton;
    };
    for (const Case& c : {Case{InstrumentType::sf2, 0, true}, Case{InstrumentType::dls, 7, true},
                          Case{InstrumentType::sf2, 127, true}, Case{InstrumentType::exs24, 5, false},
                          Case{InstrumentType::samples, 5, false}}) {
        SCOPED_TRACE(toString(c.type));
        auto instrument = instrumentNamed("Harp", c.type);
        instrument->preset = c.preset;
        auto tile = standaloneTile(210, instrument);
        EXPECT_EQ(tile->titleLabel()->text(), "Harp");
        EXPECT_EQ(tile->detailsLabel()->text(), "Concert harp, plucked and strummed");
        EXPECT_EQ(tile->detailsLabel()->numberOfLines(), 2);
        EXPECT_EQ(tile->selectBankButton()->isHidden(), !c.bankButton);
        EXPECT_EQ(tile->detailsLabel()->isHidden(), c.bankButton);
        // The button's title is the General MIDI name at the preset index plus " ›". It is set
        // even when the button is hidden, for every type.
        EXPECT_EQ(tile->selectBankButton()->title(), names[std::size_t(c.preset)] + " \u203A");
    }
    // An instrument left at its default preset names program 0.
    EXPECT_EQ(standaloneTile(210, instrumentNamed("Clav", InstrumentType::sf2))->selectBankButton()->title(),
              "Acoustic Grand Piano \u203A");
}

TEST_F(InstrumentCellTest, PressShrinksTheTileAndItsShadowAndALiftSpringsThemBack) {
    addSamples("Organ", "Organ");
    openPage();
    auto organ = tileOf("Organ");
    const ui::Point p = middleOf(*organ);
    // A press scales both the tile and its shadow to 95 %.
    const auto pressed = ui::AffineTransform::scale(0.95, 0.95);

    down(1, p);
    EXPECT_EQ(organ->transform(), pressed);
    EXPECT_EQ(organ->shadow()->transform(), pressed);
    frames(0.3);
    up(1, p);
    // A touch held longer than 17/300 s springs back over 0.3 s.
    EXPECT_EQ(organ->transform(), ui::AffineTransform::identity());
    // The model transform is already identity; the spring back lives only in the running
    // animation, which is gone after 0.35 s, past its 0.3 s.
    EXPECT_TRUE(organ->hasAnimations());
    frames(0.35);
    EXPECT_FALSE(organ->hasAnimations());
    EXPECT_EQ(organ->presentationTransform(), ui::AffineTransform::identity());

    // A shorter one puts the tile back at once.
    down(1, p);
    // 0.05 s is under 17/300 ≈ 0.057 s, and no frame runs before the lift, so the release takes
    // the quick path with no animation.
    clock->advance(0.05);
    up(1, p);
    EXPECT_EQ(organ->transform(), ui::AffineTransform::identity());
    EXPECT_EQ(organ->shadow()->transform(), ui::AffineTransform::identity());
    EXPECT_FALSE(organ->hasAnimations());
    EXPECT_EQ(organ->presentationTransform(), ui::AffineTransform::identity());
}

TEST_F(InstrumentCellTest, TheBankButtonPicksTheProgramStoresItPlaysItAndClosesThePage) {
    // Stored program 2 is General MIDI "Electric Grand Piano".
    addBank("Bank", 2);
    addSamples("Organ", "Organ");
    openPage();
    auto bank = tileOf("Bank");
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->selectBankButton()->title(), "Electric Grand Piano \u203A");
    // Only the loads started by the tap and the pick are looked at; opening the popup must start
    // none.
    sound->loads.clear();
    tap(middleOf(*bank->selectBankButton()));
    frames(0.4);
    // The page and its tile stay; the popup lists the 128 programs, the current one checked.
    std::shared_ptr<SelectionPopupView> popup;
    for (auto& view : window->subviews())
        if (auto found = std::dynamic_pointer_cast<SelectionPopupView>(view)) popup = found;
    ASSERT_TRUE(popup);
    EXPECT_TRUE(sound->loads.empty());
    ASSERT_EQ(popup->optionButtons().size(), 128u);
    for (std::size_t i = 0; i < 128; ++i)
        ASSERT_EQ(popup->optionButtons()[i]->isChecked(), i == 2) << i;
    EXPECT_EQ(popup->value, "Electric Grand Piano");

    tap(middleOf(*popup->optionButtons()[4]));
    // The pick is stored and applied to the chooser's instrument during the tap itself, before any
    // further frame.
    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey("preset for instrument Bank"), 4);
    EXPECT_EQ(chooser->instruments()[0]->preset, 4);
    frames(0.05);
    // The keyboard's reload of the bank comes a frame later, under the instrument's title.
    EXPECT_EQ(sound->loads, (std::vector<std::string>{"Bank"}));
    EXPECT_EQ(tileOf("Bank")->selectBankButton()->title(), "Electric Piano 1 \u203A");
    // The page closes whether or not the chooser has a delegate.
    frames(0.6);
    EXPECT_FALSE(page->superview());
}

TEST_F(InstrumentCellTest, ThePopupCentresTheCurrentProgram) {
    addBank("Bank", 60);
    openPage();
    tap(middleOf(*tileOf("Bank")->selectBankButton()));
    frames(0.4);
    std::shared_ptr<SelectionPopupView> popup;
    for (auto& view : window->subviews())
        if (auto found = std::dynamic_pointer_cast<SelectionPopupView>(view)) popup = found;
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->value, "French Horn");
    EXPECT_TRUE(popup->optionButtons()[60]->isChecked());
    // Row 60 in the middle of the list, which is 0.7 of the 600-point window high.
    const double listHeight = popup->scrollView()->bounds().height();
    EXPECT_DOUBLE_EQ(listHeight, 420);
    // Rows are 40 high, so row 60 spans 2400 to 2440 with its middle at 2420. Half the 420-point
    // list is 210, giving an offset of 2420 − 210 = 2210.
    EXPECT_DOUBLE_EQ(popup->scrollView()->contentOffset().y, 60 * 40 - listHeight / 2 + 20);
}

TEST_F(InstrumentCellTest, ATitleThatIsNoProgramSelectsTheFirst) {
    const std::string bank = addBank("Bank", 9);
    auto tile = standaloneTile(210, Instrument::fromPath(bank));
    auto popup = SelectionPopupView::make({"Acoustic Grand Piano", "Bright Acoustic Piano"});
    ASSERT_TRUE(popup);
    // A name that is not in the list falls back to program 0, which also overwrites the stored 9.
    tile->selectionPopupViewDidSelect(*popup, "Didgeridoo");
    EXPECT_EQ(tile->instrument()->preset, 0);
    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey(presetKey("Bank")), 0);
    popup->removeFromSuperview();
}

} // namespace
} // namespace tessaly
