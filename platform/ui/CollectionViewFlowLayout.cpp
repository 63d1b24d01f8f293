/*
 * Works out one frame per item of section 0, column by column, for the bounds and items of the
 * attached collection view. Each setter stores its value and calls invalidateLayout, which marks
 * the placing stale and asks the view for layout. prepare reads the item count and each item's
 * size back from the view, fills frames_ and contentSize_, and marks the placing valid.
 * frameForItem and indexPathsInRect only read what the last prepare left.
 */
#include "ui/CollectionViewFlowLayout.h"

#include "ui/CollectionView.h"

#include <algorithm>

namespace ui {

void CollectionViewFlowLayout::setItemSize(Size size) {
    itemSize_ = size;
    invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumLineSpacing(double spacing) {
    minimumLineSpacing_ = spacing;
    invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumInteritemSpacing(double spacing) {
    minimumInteritemSpacing_ = spacing;
    invalidateLayout();
}

void CollectionViewFlowLayout::setSectionInset(const EdgeInsets& inset) {
    sectionInset_ = inset;
    invalidateLayout();
}

void CollectionViewFlowLayout::invalidateLayout() {
    valid_ = false;
    // With no collection view attached, only the flag changes.
    if (collectionView_) collectionView_->setNeedsLayout();
}

Rect CollectionViewFlowLayout::frameForItem(const IndexPath& indexPath) const {
    // Any other section, a negative item or one past the last frame gives an empty Rect.
    if (indexPath.section != 0 || indexPath.item < 0 || size_t(indexPath.item) >= frames_.size()) return {};
    return frames_[size_t(indexPath.item)];
}

std::vector<IndexPath> CollectionViewFlowLayout::indexPathsInRect(const Rect& rect) const {
    std::vector<IndexPath> result;
    // Columns run left to right: items start no further left than the ones before them.
    for (size_t i = 0; i < frames_.size(); ++i) {
        if (frames_[i].minX() >= rect.maxX()) break;
        if (frames_[i].intersects(rect)) result.push_back(IndexPath::forItem(int(i)));
    }
    return result;
}

void CollectionViewFlowLayout::prepare() {
    valid_ = true;
    frames_.clear();
    contentSize_ = {};
    // A layout with no view keeps no frames and a zero content size, but still counts as valid.
    if (!collectionView_) return;
    CollectionView& view = *collectionView_;
    int n = view.numberOfItems();
    Rect bounds = view.bounds();
    // The height a column may fill. For example, a height of 200 with insets of 10 leaves 180.
    double room = bounds.height() - sectionInset_.top - sectionInset_.bottom;
    // A negative count is treated as no items.
    std::vector<Size> sizes(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        sizes[size_t(i)] = view.sizeForItem(IndexPath::forItem(i), *this);
    frames_.resize(sizes.size());

    double x = sectionInset_.left;
    double spacing = minimumInteritemSpacing_; // that of the last full column
    size_t i = 0;
    while (i < sizes.size()) {
        // As many items as the column holds, one at least.
        size_t end = i + 1;
        double used = sizes[i].height, width = sizes[i].width;
        // The 1e-9 lets a column that fills the room exactly keep its last item despite rounding.
        // With room 200, items 50 high and spacing 10, the sum goes 50, 110, 170; a fourth item
        // would reach 230, so the column holds 3.
        while (end < sizes.size() && used + minimumInteritemSpacing_ + sizes[end].height <= room + 1e-9) {
            used += minimumInteritemSpacing_ + sizes[end].height;
            width = std::max(width, sizes[end].width);
            ++end;
        }
        size_t count = end - i;
        double heights = 0;
        for (size_t k = i; k < end; ++k)
            heights += sizes[k].height;
        bool full = end < sizes.size();
        // Continuing the example, (200 - 150) / 2 gives a spacing of 25, so the items sit at y 0,
        // 75 and 150. This spacing carries over to later columns, which is how the last column
        // matches the full ones. A column of one item leaves it unchanged.
        if (count > 1 && full) spacing = (room - heights) / double(count - 1);
        // An item alone in a column that holds no more is centred; the last column, not full, starts
        // at the top like the others.
        bool alone = count == 1 && (full || 2 * sizes[i].height + minimumInteritemSpacing_ > room + 1e-9);
        // An item 150 high in room 200 is alone even when it comes last, because 2 * 150 + 10 >
        // 200. It is centred at y 25.
        double y = alone ? sectionInset_.top + (room - sizes[i].height) / 2 : sectionInset_.top;
        for (size_t k = i; k < end; ++k) {
            // Each item is centred horizontally in a column as wide as its widest item.
            frames_[k] = {x + (width - sizes[k].width) / 2, y, sizes[k].width, sizes[k].height};
            y += sizes[k].height + spacing;
        }
        x += width + minimumLineSpacing_;
        i = end;
    }
    // Removes the line spacing added after the last column. With no items, the content spans just
    // the two insets.
    double right = frames_.empty() ? sectionInset_.left : x - minimumLineSpacing_;
    contentSize_ = {right + sectionInset_.right, bounds.height()};
}

} // namespace ui
