/*
 * Shows the library's instruments as a row of square tiles in a collection view, with the chooser
 * as the view's data source and delegate. make constructs the chooser and then runs setup, which
 * needs the chooser already held by a shared pointer. setup creates the paging layout, the
 * collection view, a tap recognizer that ends remove mode and an observer that rescrolls when the
 * main view changes. The row's geometry is recomputed from the bounds and instrument count on each
 * layout pass and in setInstruments. A tap, or a paging row coming to rest, goes through
 * selectInstrument, which may change the keyboard's instrument and close the page, and springs the
 * checkmark from one tile to another.
 */
#include "Screens/InstrumentChooser/InstrumentChooserView.h"

#include "Keyboard/MainView.h"
#include "Screens/InstrumentChooser/InstrumentCell.h"
#include "Screens/InstrumentChooser/InstrumentChooserMenuView.h"
#include "Screens/InstrumentChooser/PagingCollectionViewLayout.h"
#include "Sound/Instrument.h"
#include "Sound/InstrumentLibrary.h"
#include "Sound/Sampler/Sampler.h"
#include "ui/GestureRecognizer.h"
#include "ui/ImageView.h"

#include <cmath>

namespace tessaly {

namespace {

// Lets a tap land while a checkmark springs, and lets a new spring start from where an interrupted
// one left the checkmark.
const ui::AnimationOptions springOptions = ui::allowUserInteraction | ui::beginFromCurrentState;
constexpr double checkmarkSpringDuration = 0.3;
constexpr double checkmarkHiddenScale = 0.5;

// The title of what the keyboard plays: the sampler's instrument, else the main view's.
std::optional<std::string> currentInstrumentTitle() {
    auto instrument = Sampler::shared().currentInstrument();
    if (!instrument)
        if (auto mainView = MainView::shared()) instrument = mainView->instrument();
    // With no title, no visible tile compares equal, so selectInstrument finds no previous tile.
    if (!instrument) return std::nullopt;
    return instrument->title;
}

void animateCheckmark(const std::function<void()>& change, std::function<void(bool)> completion = nullptr) {
    ui::View::animateSpring(checkmarkSpringDuration, 0, 0.6, 0.5, springOptions, change,
                            std::move(completion));
}

} // namespace

std::shared_ptr<InstrumentChooserView> InstrumentChooserView::make(ui::Rect frame) {
    auto chooser = std::make_shared<InstrumentChooserView>(frame);
    chooser->setup();
    return chooser;
}

InstrumentChooserView::InstrumentChooserView(ui::Rect frame) : ui::View(frame) {}

InstrumentChooserView::~InstrumentChooserView() {
    if (mainViewObserver_) foundation::NotificationCenter::defaultCenter().removeObserver(mainViewObserver_);
}

void InstrumentChooserView::setup() {
    // The recognizer and observer capture only a weak pointer, so they never keep the chooser
    // alive, and each callback does nothing once it is gone.
    auto self = sharedAs<InstrumentChooserView>();
    std::weak_ptr<InstrumentChooserView> weak = self;

    layout_ = std::make_shared<PagingCollectionViewLayout>();
    // This runs before the collection view exists and with no instruments yet; setInstruments and
    // layoutSubviews later work from the real count.
    applyGeometry(geometry());
    collectionView_ = std::make_shared<ui::CollectionView>(bounds(), layout_);
    collectionView_->setAutoresizingMask(ui::flexibleWidth | ui::flexibleHeight);
    collectionView_->setBackgroundColor(ui::Color::clear());
    collectionView_->setDataSource(self);
    collectionView_->setDelegate(self);
    collectionView_->setAlwaysBounceHorizontal(true);
    collectionView_->setShowsHorizontalScrollIndicator(false);
    collectionView_->registerCell(InstrumentCell::identifier, [] { return InstrumentCell::make(); });
    addSubview(collectionView_);

    exitRemoveModeRecognizer_ =
        std::make_shared<ui::TapGestureRecognizer>(self, [weak](ui::GestureRecognizer&) {
            if (auto chooser = weak.lock()) chooser->didTapOnSpace();
        });
    // Stays off until setInRemoveMode(true).
    exitRemoveModeRecognizer_->setEnabled(false);
    collectionView_->addGestureRecognizer(exitRemoveModeRecognizer_);

    mainViewObserver_ = foundation::NotificationCenter::defaultCenter().addObserver(
        mainViewChangedNotification, nullptr, [weak](const foundation::Notification&) {
            if (auto chooser = weak.lock()) chooser->scrollToCurrentInstrument(true);
        });
    // The chooser cuts off what its unclipped collection view lets spill past the strip.
    setClipsToBounds(true);
    setInstruments(availableInstruments());
}

ChooserGeometry InstrumentChooserView::geometry() const {
    return chooserGeometry(bounds().size, int(instruments_.size()));
}

void InstrumentChooserView::applyGeometry(const ChooserGeometry& g) {
    layout_->setMinimumLineSpacing(g.spacing);
    layout_->setSectionInset(g.sectionInset());
}

void InstrumentChooserView::setInstruments(std::vector<std::shared_ptr<Instrument>> instruments) {
    instruments_ = std::move(instruments);
    const ChooserGeometry g = geometry();
    // The width comes from the instrument count; the height is the collection view's own, so there
    // is nothing to scroll vertically.
    collectionView_->setContentSize(
        {g.contentWidth(int(instruments_.size())), collectionView_->bounds().height()});
    scrollToCurrentInstrument(false);
}

void InstrumentChooserView::layoutSubviews() {
    ui::View::layoutSubviews();
    const ChooserGeometry g = geometry();
    applyGeometry(g);
    // Invalidating makes the flow layout ask sizeForItemAt again, now with the new cellSize.
    layout_->invalidateLayout();
    collectionView_->setDecelerationRate(g.paging ? ui::ScrollView::decelerationRateFast
                                                  : ui::ScrollView::decelerationRateNormal);
    const ui::Rect b = bounds();
    // A paging row is a strip one tile high, centred vertically: bounds 500 high with cellSize 300
    // put the strip at y 100.
    collectionView_->setFrame(g.paging ? ui::Rect(0, (b.height() - g.cellSize) / 2, b.width(), g.cellSize)
                                       : b);
    // Tiles, their shadows and badges may reach beyond the strip of a paging row.
    collectionView_->setClipsToBounds(false);
    // Rescrolling after every layout keeps the current tile in view when the size changes.
    scrollToCurrentInstrument(false);
}

void InstrumentChooserView::scrollToCurrentInstrument(bool animated) {
    auto mainView = MainView::shared();
    // Only the main view's instrument is looked up here; with none, or no tile of that title,
    // nothing scrolls.
    if (!mainView || !mainView->instrument()) return;
    const std::string& title = mainView->instrument()->title;
    for (std::size_t i = 0; i < instruments_.size(); ++i) {
        if (instruments_[i]->title != title) continue;
        collectionView_->scrollToItem(
            ui::IndexPath::forItem(int(i)),
            ui::CollectionView::centeredHorizontally | ui::CollectionView::centeredVertically, animated);
        // A paging row snaps to a whole page instead of the centred position: pageWidth 320 and
        // index 3 give offset 960.
        if (const ChooserGeometry g = geometry(); g.paging)
            collectionView_->setContentOffset({g.pageWidth() * double(i), 0}, animated);
        return;
    }
}

void InstrumentChooserView::setInRemoveMode(bool on) {
    // Repeated calls post nothing, so each tile hears each change once.
    if (on == isInRemoveMode_) return;
    isInRemoveMode_ = on;
    foundation::NotificationCenter::defaultCenter().post(
        on ? didEnterRemoveModeNotification : didExitRemoveModeNotification, this);
    // While remove mode is on, a tap anywhere on the collection view ends it.
    exitRemoveModeRecognizer_->setEnabled(on);
}

void InstrumentChooserView::didTapOnSpace() {
    setInRemoveMode(false);
}

void InstrumentChooserView::selectInstrument(ui::CollectionView& collectionView,
                                             const ui::IndexPath& indexPath) {
    // Rejects the rounded index of a bounce past either end and any stale index path.
    if (indexPath.item < 0 || std::size_t(indexPath.item) >= instruments_.size()) return;
    auto self = sharedView(); // the page may close
    const auto currentTitle = currentInstrumentTitle();
    std::shared_ptr<InstrumentCell> previous;
    // Only visible tiles are searched, so a current instrument scrolled out of view leaves
    // previous empty.
    for (const auto& cell : collectionView.visibleCells()) {
        auto tile = std::dynamic_pointer_cast<InstrumentCell>(cell);
        if (tile && tile->instrument() && tile->instrument()->title == currentTitle) {
            previous = tile;
            break;
        }
    }
    // Null when the tapped item is not on screen or its cell is not an InstrumentCell.
    auto tapped = std::dynamic_pointer_cast<InstrumentCell>(collectionView.cellForItem(indexPath));
    if (previous == tapped) return; // the current instrument again, or no tile at all

    // Without a live delegate neither the keyboard's instrument nor the page changes; only the
    // checkmark moves.
    if (!delegate.expired()) {
        if (auto mainView = MainView::shared())
            mainView->setInstrument(instruments_[std::size_t(indexPath.item)]);
        if (auto* page = dynamic_cast<InstrumentChooserMenuView*>(superview())) page->hide();
    }
    if (previous) {
        // Weak, since the tile may be freed before the spring ends.
        std::weak_ptr<ui::ImageView> icon = previous->selectedInstrumentIcon();
        animateCheckmark(
            [&] {
                previous->selectedInstrumentIcon()->setTransform(
                    ui::AffineTransform::scale(checkmarkHiddenScale, checkmarkHiddenScale));
                previous->selectedInstrumentIcon()->setAlpha(0);
            },
            [icon](bool finished) {
                auto view = icon.lock();
                if (!view || !finished) return; // shown again meanwhile
                // Alpha and scale are restored after hiding, so a later unhide shows the checkmark
                // whole.
                view->setHidden(true);
                view->setAlpha(1);
                view->setTransform(ui::AffineTransform::identity());
            });
    }
    if (tapped) {
        const auto& icon = tapped->selectedInstrumentIcon();
        // Set without animation so the spring below grows the checkmark from half size and
        // transparent rather than from its current state.
        ui::View::performWithoutAnimation([&] {
            icon->setAlpha(0);
            icon->setTransform(ui::AffineTransform::scale(checkmarkHiddenScale, checkmarkHiddenScale));
        });
        icon->setHidden(false);
        animateCheckmark([&] {
            icon->setAlpha(1);
            icon->setTransform(ui::AffineTransform::identity());
        });
    }
}

int InstrumentChooserView::numberOfItemsInSection(ui::CollectionView&, int) {
    return int(instruments_.size());
}

std::shared_ptr<ui::CollectionViewCell>
InstrumentChooserView::cellForItemAt(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<InstrumentCell>(
        collectionView.dequeueReusableCell(InstrumentCell::identifier, indexPath));
    // A failed cast or an index past the list leaves the cell unfilled, or returns no cell.
    if (cell && indexPath.item >= 0 && std::size_t(indexPath.item) < instruments_.size())
        cell->setInstrument(instruments_[std::size_t(indexPath.item)]);
    return cell;
}

std::optional<ui::Size> InstrumentChooserView::sizeForItemAt(ui::CollectionView&,
                                                             ui::CollectionViewFlowLayout&,
                                                             const ui::IndexPath&) {
    // Every tile is the same square, cellSize on each side.
    const double c = cellSize();
    return ui::Size{c, c};
}

void InstrumentChooserView::didSelectItemAt(ui::CollectionView& collectionView,
                                            const ui::IndexPath& indexPath) {
    selectInstrument(collectionView, indexPath);
}

void InstrumentChooserView::scrollViewDidEndDecelerating(ui::ScrollView&) {
    const ChooserGeometry g = geometry();
    if (!g.paging) return;
    // Rounds to the nearest page: offset 950 over pageWidth 320 is 2.97, so tile 3 is chosen; a
    // bounce to -100 rounds to tile 0.
    const long index = std::lround(collectionView_->contentOffset().x / g.pageWidth());
    selectInstrument(*collectionView_, ui::IndexPath::forItem(int(index)));
}

} // namespace tessaly
