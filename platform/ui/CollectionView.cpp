/*
 * CollectionView is a ScrollView whose layout object supplies item frames and the content size.
 * layoutSubviews prepares the layout when it is invalid or the bounds size has changed.
 * showCellsInSight then recycles cells that left the bounds into the reuse pool and asks the data
 * source for cells newly in sight. The item count is cached until reloadData. The query methods
 * first force any pending layout, so they answer for the current bounds. Only section 0 holds
 * items.
 */
#include "ui/CollectionView.h"

#include "ui/Touch.h"

#include <algorithm>

namespace ui {

// A null layout is replaced by a default flow layout, and the layout keeps a raw back pointer to
// this view.
CollectionView::CollectionView(Rect frame, std::shared_ptr<CollectionViewFlowLayout> layout)
    : ScrollView(frame), layout_(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>()) {
    layout_->collectionView_ = this;
}

CollectionView::~CollectionView() {
    // The back pointer is cleared only if it still points here, since the layout may since serve
    // another view.
    if (layout_->collectionView_ == this) layout_->collectionView_ = nullptr;
}

void CollectionView::setDelegate(const std::shared_ptr<CollectionViewDelegate>& delegate) {
    // The same object is kept weakly for collection callbacks and also given to ScrollView, so it
    // receives scroll callbacks as well.
    collectionDelegate_ = delegate;
    ScrollView::setDelegate(delegate);
}

void CollectionView::registerCell(const std::string& identifier,
                                  std::function<std::shared_ptr<CollectionViewCell>()> make) {
    // The maker is wrapped so the pool, which deals in ReusableCell, can create cells. The
    // downcast in dequeue relies on every registered maker producing a CollectionViewCell.
    reuse_.registerCell(identifier,
                        [make = std::move(make)]() -> std::shared_ptr<ReusableCell> { return make(); });
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& identifier,
                                                                        const IndexPath& indexPath) {
    auto cell = std::static_pointer_cast<CollectionViewCell>(reuse_.dequeue(identifier));
    if (!cell) return nullptr;
    Rect frame = layout_->frameForItem(indexPath);
    // The frame is set without animation so a recycled cell does not glide from its old place.
    performWithoutAnimation([&] { cell->setFrame(frame); });
    return cell;
}

int CollectionView::numberOfItems(int section) {
    if (section != 0) return 0;
    // The count is asked once and cached, including a 0 when there is no data source; a negative
    // answer becomes 0.
    if (!itemCount_) {
        auto source = dataSource_.lock();
        itemCount_ = source ? std::max(0, source->numberOfItemsInSection(*this, 0)) : 0;
    }
    return *itemCount_;
}

Size CollectionView::sizeForItem(const IndexPath& indexPath, CollectionViewFlowLayout& layout) {
    // The delegate's size wins whenever it returns one; otherwise the layout's itemSize is used.
    if (auto d = collectionDelegate_.lock())
        if (auto size = d->sizeForItemAt(*this, layout, indexPath)) return *size;
    return layout.itemSize();
}

void CollectionView::reloadData() {
    // Every visible cell is hidden and pooled. Clearing the count makes the next numberOfItems ask
    // the data source again.
    for (auto& [path, cell] : visible_.byItem) {
        cell->setHidden(true);
        reuse_.enqueue(cell);
    }
    visible_.byItem.clear();
    itemCount_.reset();
    layout_->invalidateLayout();
    setNeedsLayout();
}

void CollectionView::prepareLayout() {
    // Scrolling moves the bounds origin but not its size, so scrolling alone does not re-prepare
    // the layout.
    if (layout_->isValid() && preparedFor_ == bounds().size) return;
    layout_->prepare();
    preparedFor_ = bounds().size;
    setContentSize(layout_->contentSize());
}

void CollectionView::layoutSubviews() {
    // The layout is prepared first so the content size is current before ScrollView lays out; only
    // then are cells placed for the bounds.
    prepareLayout();
    ScrollView::layoutSubviews();
    showCellsInSight();
}

void CollectionView::showCellsInSight() {
    auto paths = layout_->indexPathsInRect(bounds());
    for (auto it = visible_.byItem.begin(); it != visible_.byItem.end();) {
        // binary_search requires the paths from indexPathsInRect to be sorted.
        if (std::binary_search(paths.begin(), paths.end(), it->first)) {
            ++it;
            continue;
        }
        it->second->setHidden(true);
        reuse_.enqueue(it->second);
        it = visible_.byItem.erase(it);
    }
    auto source = dataSource_.lock();
    for (auto& path : paths) {
        auto found = visible_.byItem.find(path);
        std::shared_ptr<CollectionViewCell> cell;
        if (found != visible_.byItem.end()) {
            cell = found->second;
        } else {
            // Without a data source no new cells appear, but cells already shown are still
            // repositioned.
            if (!source) continue;
            cell = source->cellForItemAt(*this, path);
            if (!cell) continue;
            visible_.byItem[path] = cell;
            // Recycled cells stay subviews while hidden, so they are added only when they belong
            // elsewhere.
            if (cell->superview() != this) addSubview(cell);
            cell->setHidden(false);
        }
        Rect frame = layout_->frameForItem(path);
        if (cell->frame() != frame) performWithoutAnimation([&] { cell->setFrame(frame); });
    }
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
    layoutIfNeeded();
    return visible_.cells();
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
    layoutIfNeeded();
    return visible_.items();
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(const IndexPath& indexPath) {
    layoutIfNeeded();
    return visible_.at(indexPath);
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) {
    layoutIfNeeded();
    return visible_.itemOf(cell);
}

std::optional<IndexPath> CollectionView::indexPathForItem(Point point) {
    prepareLayout();
    // A near-zero rect yields the candidate items, and the exact containment test then picks the
    // one under the point.
    for (auto& path : layout_->indexPathsInRect({point, {1e-9, 1e-9}}))
        if (layout_->frameForItem(path).contains(point)) return path;
    return std::nullopt;
}

void CollectionView::scrollToItem(const IndexPath& indexPath, unsigned position, bool animated) {
    prepareLayout();
    Rect frame = layout_->frameForItem(indexPath);
    if (frame.isEmpty()) return;
    Rect b = bounds();
    Point lo = minimumContentOffset(), hi = maximumContentOffset();
    Point offset = contentOffset();
    // For example, an item with midX 500 in bounds 300 wide gives offset.x 350, clamped to the
    // allowed offsets. An axis without its centred flag keeps its offset.
    if (position & centeredHorizontally) offset.x = std::clamp(frame.midX() - b.width() / 2, lo.x, hi.x);
    if (position & centeredVertically) offset.y = std::clamp(frame.midY() - b.height() / 2, lo.y, hi.y);
    setContentOffset(offset, animated);
}

Point CollectionView::targetContentOffset(Point proposed, Point velocity) {
    // Where a fling comes to rest is left entirely to the layout.
    return layout_->targetContentOffset(proposed, velocity);
}

// ---- selection

void CollectionView::touchesBegan(const TouchSet& touches, Event*) {
    // While one touch is being followed, new touches are ignored. Otherwise the item under the
    // first of them, if any, is recorded.
    if (!selecting_.isFollowing())
        selecting_.begin(touches, indexPathForItem(touches.front()->location(this)));
}

void CollectionView::touchesEnded(const TouchSet& touches, Event*) {
    auto touch = selecting_.take(touches);
    // Selection needs the followed touch to lift over the same item it began on.
    if (!touch || indexPathForItem(touch->location(this)) != selecting_.item()) return;
    if (auto d = collectionDelegate_.lock()) d->didSelectItemAt(*this, selecting_.item());
}

void CollectionView::touchesCancelled(const TouchSet& touches, Event*) {
    // A cancelled touch only stops being followed; nothing is selected.
    selecting_.take(touches);
}

} // namespace ui
