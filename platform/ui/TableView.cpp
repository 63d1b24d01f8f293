/*
 * Lays out one section of rows from prefix sums of their heights, asked lazily whenever rowsKnown_
 * is cleared, and keeps a cell only for each row that meets the bounds, recycling the rest into a
 * reuse queue. Deletions gather until the outermost endUpdates, then the surviving cells are
 * renumbered, glided to their new rects and the deleted ones faded out and recycled. Touches
 * highlight the row under the finger and select it on lift; the swipe recognizer and a scroll both
 * cover a row's open actions through endSwipe.
 */
#include "ui/TableView.h"

#include "ui/Touch.h"

#include <algorithm>

namespace ui {

// The swipe that uncovers a row's actions: sideways only, on a row that has them.
class TableView::Swipe : public PanGestureRecognizer {
public:
    using PanGestureRecognizer::PanGestureRecognizer;

protected:
    // The finger's starting point is its location now less its translation; the table decides from
    // it and the movement so far.
    bool shouldBegin(Point translation) override {
        auto* table = dynamic_cast<TableView*>(view());
        if (!table) return false;
        Point start = location(table) - this->translation(table);
        return table->swipeMayBegin(start, translation);
    }
};

TableView::TableView(Rect frame) : ScrollView(frame) {
    swipePan_ = std::make_shared<Swipe>(swipeToken_, [this](GestureRecognizer& sender) {
        handleSwipe(static_cast<PanGestureRecognizer&>(sender));
    });
    addGestureRecognizer(swipePan_);
}

// A typed weak handle of its own for the table's questions; the scroll view gets the same
// delegate.
void TableView::setDelegate(const std::shared_ptr<TableViewDelegate>& delegate) {
    tableDelegate_ = delegate;
    ScrollView::setDelegate(delegate);
}

void TableView::setRowHeight(double height) {
    rowHeight_ = height;
    // Row tops depend on the default height, so they are worked out again at the next use.
    rowsKnown_ = false;
    setNeedsLayout();
}

void TableView::registerCell(const std::string& identifier,
                             std::function<std::shared_ptr<TableViewCell>()> make) {
    // Wrapped so the reuse queue, which deals in ReusableCell, can build cells of this type.
    reuse_.registerCell(identifier,
                        [make = std::move(make)]() -> std::shared_ptr<ReusableCell> { return make(); });
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier,
                                                              const IndexPath& indexPath) {
    auto cell = std::static_pointer_cast<TableViewCell>(reuse_.dequeue(identifier));
    // Placed at once, so the data source fills a cell already of the row's size.
    if (cell) place(*cell, indexPath);
    return cell;
}

// ---- rows

void TableView::knowRows() {
    // tops_ gets count + 1 entries: heights 44, 60, 44 give 0, 44, 104, 148, and a content height
    // of 148. A negative count gives no rows, a negative height counts as zero, and a missing
    // answer uses rowHeight_.
    if (rowsKnown_) return;
    rowsKnown_ = true;
    auto source = dataSource_.lock();
    int count = source ? std::max(0, source->numberOfRowsInSection(*this, 0)) : 0;
    auto d = tableDelegate_.lock();
    tops_.assign(size_t(count) + 1, 0);
    for (int i = 0; i < count; ++i) {
        std::optional<double> height = d ? d->heightForRowAt(*this, IndexPath::forRow(i)) : std::nullopt;
        tops_[size_t(i) + 1] = tops_[size_t(i)] + std::max(0.0, height.value_or(rowHeight_));
    }
    setContentSize({bounds().width(), tops_.back()});
}

int TableView::numberOfRows(int section) {
    if (section != 0) return 0;
    knowRows();
    return int(tops_.size()) - 1;
}

Rect TableView::rectForRow(const IndexPath& indexPath) {
    knowRows();
    // An empty rect for any row outside the known ones.
    if (indexPath.section != 0 || indexPath.row() < 0 || indexPath.row() >= int(tops_.size()) - 1) return {};
    size_t i = size_t(indexPath.row());
    return {0, tops_[i], bounds().width(), tops_[i + 1] - tops_[i]};
}

std::optional<IndexPath> TableView::indexPathForRow(Point point) {
    knowRows();
    if (point.x < 0 || point.x >= bounds().width() || point.y < 0 || point.y >= tops_.back())
        return std::nullopt;
    // The first top above y, less one, is the row holding y: with tops 0, 44, 104, both y 44 and y
    // 50 find 104 at index 2, so row 1.
    auto above = std::upper_bound(tops_.begin(), tops_.end(), point.y);
    return IndexPath::forRow(int(above - tops_.begin()) - 1);
}

void TableView::reloadData() {
    // Open actions are covered first; every cell goes back to the queue, since its row may now
    // hold other contents.
    endSwipe(false);
    for (auto& [path, cell] : visible_.byItem)
        recycle(cell);
    visible_.byItem.clear();
    rowsKnown_ = false;
    setNeedsLayout();
}

// ---- cells

void TableView::place(TableViewCell& cell, const IndexPath& indexPath) {
    Rect r = rectForRow(indexPath);
    if (cell.center() != r.center()) cell.setCenter(r.center());
    if (cell.bounds().size != r.size) cell.setBounds({cell.bounds().origin, r.size});
}

void TableView::recycle(const std::shared_ptr<TableViewCell>& cell) {
    // An open swipe goes with its cell, so its buttons do not linger on a cell reused for another
    // row.
    if (swipe_ && swipe_->cell.lock() == cell) endSwipe(false);
    if (cell->isHighlighted()) cell->setHighlighted(false, false);
    cell->setHidden(true);
    reuse_.enqueue(cell);
}

void TableView::layoutSubviews() {
    knowRows();
    // A width change resizes the content without asking the heights again.
    if (contentSize().width != bounds().width()) setContentSize({bounds().width(), tops_.back()});
    ScrollView::layoutSubviews();
    showCellsInSight();
}

void TableView::showCellsInSight() {
    Rect b = bounds();
    // The rows that meet the bounds: from the one holding the top to the one holding the bottom.
    int count = int(tops_.size()) - 1;
    // With tops 0, 44, 104, 148 and bounds from y 50 to 100, first is 1 and end is 2: row 2,
    // starting at 104, stays out.
    int first = std::max(0, int(std::upper_bound(tops_.begin(), tops_.end(), b.minY()) - tops_.begin()) - 1);
    int end = std::min(count, int(std::lower_bound(tops_.begin(), tops_.end(), b.maxY()) - tops_.begin()));
    for (auto it = visible_.byItem.begin(); it != visible_.byItem.end();) {
        if (it->first.row() >= first && it->first.row() < end) {
            ++it;
            continue;
        }
        recycle(it->second);
        it = visible_.byItem.erase(it);
    }
    auto source = dataSource_.lock();
    for (int row = first; row < end; ++row) {
        auto path = IndexPath::forRow(row);
        // Zero-height rows get no cell.
        if (rectForRow(path).height() <= 0) continue;
        auto found = visible_.byItem.find(path);
        if (found != visible_.byItem.end()) {
            // Cells already out are only moved, without animation.
            performWithoutAnimation([&] { place(*found->second, path); });
            continue;
        }
        if (!source) continue;
        auto cell = source->cellForRowAt(*this, path);
        if (!cell) continue;
        visible_.byItem[path] = cell;
        // A recycled cell stays a hidden subview, so it is added only the first time.
        if (cell->superview() != this) addSubview(cell);
        cell->setHidden(false);
        performWithoutAnimation([&] { place(*cell, path); });
    }
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
    layoutIfNeeded();
    return visible_.cells();
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    layoutIfNeeded();
    return visible_.items();
}

std::shared_ptr<TableViewCell> TableView::cellForRow(const IndexPath& indexPath) {
    layoutIfNeeded();
    return visible_.at(indexPath);
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
    layoutIfNeeded();
    return visible_.itemOf(cell);
}

// ---- updates

void TableView::beginUpdates() {
    ++updateDepth_;
}

void TableView::endUpdates() {
    // Only the outermost endUpdates applies; one at depth 0 applies at once.
    if (updateDepth_ > 0 && --updateDepth_ > 0) return;
    applyUpdates();
}

void TableView::deleteRows(const std::vector<IndexPath>& indexPaths) {
    for (auto& path : indexPaths)
        if (path.section == 0) deleted_.push_back(path.row());
    if (updateDepth_ == 0) applyUpdates();
}

void TableView::applyUpdates() {
    std::sort(deleted_.begin(), deleted_.end());
    // Sorted and without duplicates, so binary_search finds a deleted row and lower_bound counts
    // those before a row.
    deleted_.erase(std::unique(deleted_.begin(), deleted_.end()), deleted_.end());
    // The cells keep their rows' contents: those after a deleted row move up by as many rows.
    std::vector<std::shared_ptr<TableViewCell>> leaving;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> moved;
    for (auto& [path, cell] : visible_.byItem) {
        if (std::binary_search(deleted_.begin(), deleted_.end(), path.row())) {
            // A swiped row keeps its buttons while it fades; they go when its cell is recycled.
            if (swipe_ && swipe_->cell.lock() == cell) {
                // Row −1 ties the swipe to no row any more.
                swipe_->row = IndexPath::forRow(-1);
                swipe_->open = false;
            }
            leaving.push_back(cell);
            continue;
        }
        // Deleting rows 1 and 3 moves row 4 up by two, to row 2.
        int before = int(std::lower_bound(deleted_.begin(), deleted_.end(), path.row()) - deleted_.begin());
        moved[IndexPath::forRow(path.row() - before)] = cell;
    }
    if (swipe_ && swipe_->row.row() >= 0) {
        int before =
            int(std::lower_bound(deleted_.begin(), deleted_.end(), swipe_->row.row()) - deleted_.begin());
        swipe_->row = IndexPath::forRow(swipe_->row.row() - before);
    }
    visible_.byItem = std::move(moved);
    deleted_.clear();
    rowsKnown_ = false;
    knowRows();
    Point offset = contentOffset(), most = maximumContentOffset();
    // Content that shrank pulls the offset back, so no blank space is left below the last row.
    if (offset.y > most.y) setContentOffset({offset.x, most.y});

    // The completion holds the table strongly, so it lives until the fade ends and can recycle the
    // cells.
    auto self = std::static_pointer_cast<TableView>(sharedView());
    animate(
        updateDuration, 0, allowUserInteraction | beginFromCurrentState,
        [&] {
            for (auto& [path, cell] : visible_.byItem)
                place(*cell, path);
            for (auto& cell : leaving)
                cell->setAlpha(0);
        },
        [self, leaving](bool) {
            for (auto& cell : leaving) {
                self->recycle(cell);
                // Alpha back to 1, so the cell is whole when handed out again.
                cell->setAlpha(1);
            }
        });
    // Rows that come into sight appear in their places.
    showCellsInSight();
}

// ---- touches

void TableView::touchesBegan(const TouchSet& touches, Event*) {
    // A touch on the table while a row shows its actions only covers them.
    if (swipe_) return endSwipe(true);
    if (selecting_.isFollowing()) return;
    if (!selecting_.begin(touches, indexPathForRow(touches.front()->location(this)))) return;
    if (auto cell = cellForRow(selecting_.item())) cell->setHighlighted(true, false);
}

void TableView::touchesEnded(const TouchSet& touches, Event*) {
    auto touch = selecting_.take(touches);
    if (!touch) return;
    IndexPath row = selecting_.item();
    if (auto cell = cellForRow(row)) cell->setHighlighted(false, true);
    // Selects only when the finger lifts on the row it came down on.
    if (indexPathForRow(touch->location(this)) != row) return;
    if (auto d = tableDelegate_.lock()) d->didSelectRowAt(*this, row);
}

void TableView::touchesCancelled(const TouchSet& touches, Event*) {
    if (!selecting_.take(touches)) return;
    if (auto cell = cellForRow(selecting_.item())) cell->setHighlighted(false, true);
}

// A scroll covers any open actions.
void TableView::dragWillBegin() {
    endSwipe(true);
}

} // namespace ui
