// The "Select Instrument" page on the keyboard screen: its row of tiles for every size, scrolling to
// the keyboard's instrument, choosing with and without a delegate, paging, the wheel and remove mode.
#include "tests/Screens/InstrumentChooser/ChooserFixture.h"

#include "Screens/DarknessView.h"
#include "Screens/InstrumentChooser/PagingCollectionViewLayout.h"
#include "Screens/InstrumentChooser/ViewSearch.h"
#include "foundation/Bundle.h"
#include "ui/GestureRecognizer.h"
#include "ui/ScrollWheel.h"

#include <cmath>

namespace tessaly {
namespace {

using ui::Point;
using ui::Rect;

class InstrumentChooserTest : public ChooserFixture {};

TEST_F(InstrumentChooserTest, PageShowsTheLibraryInTwoRowsUnderItsHeader) {
    addSamples("Strings", "Strings");
    addSamples("Organ", "Organ");
    addSamples("Bells", "Bells");
    openPage();
    EXPECT_EQ(page->title(), "Select Instrument");
    EXPECT_EQ(page->frame(), Rect(0, 0, 800, 600));
    EXPECT_EQ(chooser->frame(), Rect(0, 40, 800, 560));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Bells", "Grand Piano", "Organ", "Strings"}));

    // 800 x 560 with four instruments: tiles of 224, two columns filling the width, equal thirds of
    // the free height above, between and below the rows.
    EXPECT_DOUBLE_EQ(chooser->cellSize(), 224);
    EXPECT_DOUBLE_EQ(chooser->spacing(), 352.0 / 3);
    const auto& layout = chooser->collectionView()->collectionViewLayout();
    const double third = (560 - 448) / 3.0, s = 352.0 / 3;
    expectNear(layout->frameForItem(ui::IndexPath::forItem(0)), Rect(s, third, 224, 224));
    expectNear(layout->frameForItem(ui::IndexPath::forItem(1)), Rect(s, 2 * third + 224, 224, 224));
    expectNear(layout->frameForItem(ui::IndexPath::forItem(2)), Rect(2 * s + 224, third, 224, 224));
    EXPECT_EQ(chooser->collectionView()->contentSize().width, 800);
    EXPECT_EQ(titlesInSight(), titles());
    // The collection shows no sideways indicator and does not clip the tiles' shadows.
    EXPECT_FALSE(chooser->collectionView()->showsHorizontalScrollIndicator());
    EXPECT_FALSE(chooser->collectionView()->clipsToBounds());
    EXPECT_TRUE(chooser->clipsToBounds());
}

TEST_F(InstrumentChooserTest, ScrollsToTheKeyboardsInstrumentAndFollowsItsChanges) {
    addMany(20);
    playInstrument(documents() + "/Inst 15");
    openPage();
    auto tile = tileOf("Inst 15");
    ASSERT_TRUE(tile);
    // Its column in the middle of the row.
    EXPECT_NEAR(middleOf(*tile).x, 400, 0.5);
    EXPECT_FALSE(tile->selectedInstrumentIcon()->isHidden());

    // The keyboard takes another instrument: the row glides to it.
    mainView->setInstrument(Instrument::fromPath(documents() + "/Inst 04"));
    completeLoads();
    frames(0.5);
    EXPECT_NEAR(middleOf(*tileOf("Inst 04")).x, 400, 0.5);
}

TEST_F(InstrumentChooserTest, AnInstrumentOutsideTheLibraryLeavesTheRowWhereItIsWithoutCheckmark) {
    addMany(12);
    openPage();
    EXPECT_EQ(chooser->collectionView()->contentOffset().x, 0);
    for (const auto& title : titlesInSight())
        EXPECT_TRUE(tileOf(title)->selectedInstrumentIcon()->isHidden()) << title;
}

TEST_F(InstrumentChooserTest, ASmallWindowPagesOneCentredTileAtATime) {
    addMany(5);
    playInstrument(documents() + "/Inst 03");
    openChooser({0, 0, 500, 460});
    // The worked example: tiles of 250, 70 apart, the row a strip one tile high in the middle.
    EXPECT_TRUE(chooser->geometry().paging);
    EXPECT_EQ(chooser->collectionView()->frame(), Rect(0, 105, 500, 250));
    EXPECT_EQ(chooser->collectionView()->decelerationRate(), ui::ScrollView::decelerationRateFast);
    EXPECT_EQ(chooser->collectionView()->collectionViewLayout()->sectionInset(),
              (ui::EdgeInsets{0, 125, 0, 125}));
    // Inst 03 is the fifth tile (the grand piano comes first): four pages in, centred.
    EXPECT_DOUBLE_EQ(chooser->collectionView()->contentOffset().x, 4 * 320);
    EXPECT_NEAR(middleOf(*tileOf("Inst 03")).x, 250, 0.5);

    // Wider, it is a plain row again that fills the chooser.
    chooser->setFrame({0, 0, 1000, 460});
    frames(0.1);
    EXPECT_FALSE(chooser->geometry().paging);
    EXPECT_EQ(chooser->collectionView()->frame(), Rect(0, 0, 1000, 460));
    EXPECT_EQ(chooser->collectionView()->decelerationRate(), ui::ScrollView::decelerationRateNormal);
}

TEST_F(InstrumentChooserTest, TappingATileWithADelegateChangesTheInstrumentAndClosesThePage) {
    addSamples("Organ", "Organ");
    addSamples("Strings", "Strings");
    playInstrument(documents() + "/Organ");
    openPage();
    auto delegate = std::make_shared<ChoosingDelegate>();
    chooser->delegate = delegate;
    sound->loads.clear();
    auto organ = tileOf("Organ"), strings = tileOf("Strings");
    tap(middleOf(*strings));
    frames(0.05);
    EXPECT_EQ(sound->loads, (std::vector<std::string>{"Strings"}));
    // The checkmark moves over.
    frames(0.4);
    EXPECT_TRUE(organ->selectedInstrumentIcon()->isHidden());
    EXPECT_FALSE(strings->selectedInstrumentIcon()->isHidden());
    EXPECT_EQ(strings->selectedInstrumentIcon()->alpha(), 1);
    completeLoads();
    EXPECT_EQ(mainView->instrument()->title, "Strings");
    EXPECT_EQ(foundation::UserDefaults::standard().stringForKey(instrumentDefaultsKey),
              "${documents}/Strings");
    // The page slid out and is gone with its overlay.
    frames(0.6);
    EXPECT_FALSE(page->superview());
    EXPECT_FALSE(darknessView(*host));
}

TEST_F(InstrumentChooserTest, WithoutADelegateATapOnlyMovesTheCheckmark) {
    addSamples("Organ", "Organ");
    addSamples("Strings", "Strings");
    playInstrument(documents() + "/Organ");
    openPage();
    sound->loads.clear();
    auto organ = tileOf("Organ"), strings = tileOf("Strings");
    tap(middleOf(*strings));
    frames(0.4);
    EXPECT_TRUE(sound->loads.empty());
    EXPECT_EQ(mainView->instrument()->title, "Organ");
    EXPECT_TRUE(organ->selectedInstrumentIcon()->isHidden());
    EXPECT_EQ(organ->selectedInstrumentIcon()->alpha(), 1); // ready to show again
    EXPECT_FALSE(strings->selectedInstrumentIcon()->isHidden());
    frames(0.6);
    EXPECT_TRUE(page->superview());
}

TEST_F(InstrumentChooserTest, TappingTheCurrentInstrumentDoesNothing) {
    addSamples("Organ", "Organ");
    playInstrument(documents() + "/Organ");
    openPage();
    auto delegate = std::make_shared<ChoosingDelegate>();
    chooser->delegate = delegate;
    sound->loads.clear();
    tap(middleOf(*tileOf("Organ")));
    frames(0.6);
    EXPECT_TRUE(sound->loads.empty());
    EXPECT_FALSE(tileOf("Organ")->selectedInstrumentIcon()->isHidden());
    EXPECT_TRUE(page->superview());
}

TEST_F(InstrumentChooserTest, APagingRowChoosesTheTileItComesToRestOn) {
    addMany(5);
    playInstrument(documents() + "/Inst 01");
    openChooser({0, 0, 500, 460});
    auto delegate = std::make_shared<ChoosingDelegate>();
    chooser->delegate = delegate;
    const double start = chooser->collectionView()->contentOffset().x;
    EXPECT_DOUBLE_EQ(start, 2 * 320);
    sound->loads.clear();

    // A short leftward swipe (the content moves on): the next page.
    down(1, {400, 230});
    for (int i = 1; i <= 6; ++i) {
        clock->advance(0.01);
        move(1, {400.0 - 12 * i, 230});
    }
    clock->advance(0.01);
    up(1, {328, 230});
    frames(1.5);
    EXPECT_DOUBLE_EQ(chooser->collectionView()->contentOffset().x, 3 * 320);
    EXPECT_EQ(sound->loads, (std::vector<std::string>{"Inst 02"}));

    // A drag back to where it started, held still, leaves nothing to glide: nothing is chosen,
    // though the tile in the middle is not the keyboard's (its load has not finished).
    sound->loads.clear();
    const double here = chooser->collectionView()->contentOffset().x;
    // The content follows from the move that starts the drag (at 238).
    down(1, {250, 230});
    for (double x : {238, 226, 214, 202, 214, 226, 238}) {
        clock->advance(0.01);
        move(1, {x, 230});
    }
    frames(0.3);
    up(1, {238, 230});
    frames(1.5);
    EXPECT_DOUBLE_EQ(chooser->collectionView()->contentOffset().x, here);
    EXPECT_TRUE(sound->loads.empty());
}

TEST_F(InstrumentChooserTest, PagingTargetAppliesOnlyToAPagingChooser) {
    addMany(5);
    openChooser({0, 0, 800, 350});
    auto& layout = *chooser->collectionView()->collectionViewLayout();
    EXPECT_EQ(layout.targetContentOffset({123, 0}, {-50, 0}), Point(123, 0));
    auto plain = std::make_shared<PagingCollectionViewLayout>();
    EXPECT_EQ(plain->targetContentOffset({77, 0}, {50, 0}), Point(77, 0));

    chooser->setFrame({0, 0, 500, 460});
    frames(0.1);
    chooser->collectionView()->setContentOffset({2.5 * 320, 0});
    EXPECT_EQ(layout.targetContentOffset({0, 0}, {0, 0}), Point(3 * 320, 0));
    EXPECT_EQ(layout.targetContentOffset({0, 0}, {40, 0}), Point(3 * 320, 0));
    EXPECT_EQ(layout.targetContentOffset({0, 0}, {-40, 0}), Point(2 * 320, 0));
}

TEST_F(InstrumentChooserTest, TheWheelScrollsTheRow) {
    addMany(20);
    openPage();
    EXPECT_EQ(chooser->collectionView()->contentOffset().x, 0);
    ui::Application::shared().deliverScrollWheel({{400, 300}, {0, 120}, clock->now()});
    frames(0.5);
    EXPECT_NEAR(chooser->collectionView()->contentOffset().x, 120, 0.5);
}

TEST_F(InstrumentChooserTest, LongPressTogglesRemoveModeWithBadgesOnlyOnTheUsersInstruments) {
    addSamples("Organ", "Organ");
    openPage();
    auto organ = tileOf("Organ"), piano = tileOf("Grand Piano");
    ASSERT_TRUE(organ && piano);
    EXPECT_TRUE(organ->deleteButton()->isHidden());

    longPress(middleOf(*organ));
    EXPECT_TRUE(chooser->isInRemoveMode());
    EXPECT_EQ(posted, (std::vector<std::string>{"didEnterRemoveMode"}));
    EXPECT_EQ(postedBy, (std::vector<const void*>{chooser.get()}));
    EXPECT_TRUE(chooser->exitRemoveModeRecognizer()->isEnabled());
    frames(0.7);
    EXPECT_FALSE(organ->deleteButton()->isHidden());
    EXPECT_EQ(organ->deleteButton()->alpha(), 1);
    EXPECT_EQ(organ->deleteButton()->transform(), ui::AffineTransform::identity());
    EXPECT_TRUE(piano->deleteButton()->isHidden());
    // The long press selected nothing and the tile is whole again.
    EXPECT_EQ(organ->transform(), ui::AffineTransform::identity());

    // A second long press leaves remove mode; the badges shrink and fade, then hide.
    longPress(middleOf(*piano));
    EXPECT_FALSE(chooser->isInRemoveMode());
    EXPECT_EQ(posted.back(), "didExitRemoveMode");
    frames(0.3);
    EXPECT_TRUE(organ->deleteButton()->isHidden());

    // A tap on the row leaves it too, and chooses nothing.
    auto delegate = std::make_shared<ChoosingDelegate>();
    chooser->delegate = delegate;
    longPress(middleOf(*organ));
    frames(0.7);
    sound->loads.clear();
    tap(middleOf(*organ));
    EXPECT_FALSE(chooser->isInRemoveMode());
    EXPECT_FALSE(chooser->exitRemoveModeRecognizer()->isEnabled());
    frames(0.3);
    EXPECT_TRUE(sound->loads.empty());
    EXPECT_TRUE(organ->deleteButton()->isHidden());
}

TEST_F(InstrumentChooserTest, TilesMadeInRemoveModeShowTheirBadgeAtOnce) {
    addMany(20);
    openPage();
    longPress(middleOf(*tileOf("Inst 00")));
    frames(0.7);
    // Tiles that come into sight (new or reused) carry the badge whole, without animation.
    chooser->collectionView()->setContentOffset({3000, 0});
    frames(0.05);
    for (const auto& title : titlesInSight()) {
        auto tile = tileOf(title);
        EXPECT_FALSE(tile->deleteButton()->isHidden()) << title;
        EXPECT_EQ(tile->deleteButton()->alpha(), 1) << title;
        EXPECT_FALSE(tile->deleteButton()->hasAnimations()) << title;
    }
    // Remove mode ends while these tiles are out of sight: back in sight they have none.
    chooser->setInRemoveMode(false);
    chooser->collectionView()->setContentOffset({0, 0});
    frames(0.3);
    for (const auto& title : titlesInSight())
        EXPECT_TRUE(tileOf(title)->deleteButton()->isHidden()) << title;
}

TEST_F(InstrumentChooserTest, RemoveModeComingBackDuringTheExitBringsTheBadgeBack) {
    addSamples("Organ", "Organ");
    openPage();
    auto organ = tileOf("Organ");
    chooser->setInRemoveMode(true);
    frames(0.7);
    chooser->setInRemoveMode(false);
    frames(0.1);
    chooser->setInRemoveMode(true);
    frames(0.7);
    EXPECT_FALSE(organ->deleteButton()->isHidden());
    EXPECT_EQ(organ->deleteButton()->alpha(), 1);
    // Setting the same value again tells nobody.
    posted.clear();
    chooser->setInRemoveMode(true);
    EXPECT_TRUE(posted.empty());
}

TEST_F(InstrumentChooserTest, TheBadgeDeletesTheInstrumentAndRemoveModeStays) {
    addSamples("Organ", "Organ");
    addSamples("Strings", "Strings");
    openPage();
    chooser->setInRemoveMode(true);
    frames(0.7);
    auto organ = tileOf("Organ");
    // The badge answers where it reaches beyond the tile.
    const Point corner = organ->convertPoint({-12, -12}, window.get());
    EXPECT_EQ(window->hitTest(corner, nullptr), organ->deleteButton());
    tap(corner);
    EXPECT_FALSE(std::filesystem::exists(documents() + "/Organ"));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Grand Piano", "Strings"}));
    frames(0.1);
    EXPECT_EQ(titlesInSight(), titles());
    EXPECT_TRUE(chooser->isInRemoveMode());
    EXPECT_TRUE(sound->loads.size() <= 1); // the keyboard keeps its own instrument
    EXPECT_FALSE(toast());
}

TEST_F(InstrumentChooserTest, RemovingTheCurrentInstrumentLoadsTheLastOtherOneOnce) {
    addSamples("Organ", "Organ");
    addSamples("Strings", "Strings");
    addSamples("Bells", "Bells");
    playInstrument(documents() + "/Bells");
    openPage();
    chooser->setInRemoveMode(true);
    frames(0.7);
    sound->loads.clear();
    tap(tileOf("Bells")->convertPoint({0, 0}, window.get()));
    frames(0.1);
    EXPECT_EQ(sound->loads, (std::vector<std::string>{"Strings"}));
    completeLoads();
    EXPECT_EQ(mainView->instrument()->title, "Strings");
    EXPECT_EQ(titles(), (std::vector<std::string>{"Grand Piano", "Organ", "Strings"}));
}

TEST_F(InstrumentChooserTest, ARemovalThatCannotBeDoneLeavesTheTileAndSaysSo) {
    // A sample lying directly in Documents makes Documents itself an instrument: it cannot go.
    root.write("home/Documents/loose.wav");
    openPage();
    chooser->setInRemoveMode(true);
    frames(0.7);
    auto loose = tileOf("Documents");
    ASSERT_TRUE(loose);
    tap(loose->convertPoint({0, 0}, window.get()));
    EXPECT_TRUE(std::filesystem::exists(documents() + "/loose.wav"));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Documents", "Grand Piano"}));
    ASSERT_TRUE(toast());
    EXPECT_EQ(toast()->text(), "Could not remove Documents: its files lie directly in the Documents folder");
}

TEST_F(InstrumentChooserTest, FindsViewsByTheNamesOfTheirClasses) {
    addSamples("Organ", "Organ");
    openPage();
    EXPECT_EQ(className(*page), "tessaly::InstrumentChooserMenuView");
    EXPECT_EQ(findSubview(*host, "InstrumentChooserMenuView", false), page);
    EXPECT_FALSE(findSubview(*host, "InstrumentChooserView", false));
    EXPECT_EQ(findSubview(*host, "InstrumentChooserView", true), chooser);
    auto tile = tileOf("Organ");
    EXPECT_EQ(findSuperview(*tile, "CollectionView"), chooser->collectionView().get());
    EXPECT_EQ(findSuperview(*tile, "MenuView"), page.get());
    EXPECT_FALSE(findSuperview(*tile, "NoSuchView"));
    // The tiles act on the page's chooser.
    EXPECT_EQ(tile->chooserView(), chooser);
}

} // namespace
} // namespace tessaly
