#pragma once

#include "ui/Geometry.h"
#include "ui/IndexPath.h"

#include <vector>

namespace ui {

class CollectionView;

// Places a collection view's items (one section) in columns that scroll sideways: each column is
// filled top to bottom with as many items as the height, less the section inset, holds; columns
// follow one another minimumLineSpacing apart. A full column of several items spreads them over
// the whole height; an item alone in a column that holds no more is centred in it; the last
// column starts at the top with the spacing of the columns before it. Items are itemSize, unless
// the delegate sizes them.
class CollectionViewFlowLayout {
public:
    virtual ~CollectionViewFlowLayout() = default;

    Size itemSize() const { return itemSize_; }
    void setItemSize(Size size);
    // Between columns.
    double minimumLineSpacing() const { return minimumLineSpacing_; }
    void setMinimumLineSpacing(double spacing);
    // Between the items of a column, at least.
    double minimumInteritemSpacing() const { return minimumInteritemSpacing_; }
    void setMinimumInteritemSpacing(double spacing);
    EdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(const EdgeInsets& inset);

    // The placing is worked out again before the collection view next lays out.
    void invalidateLayout();
    CollectionView* collectionView() const { return collectionView_; }

    // Where the user's drag is to come to rest, given where it would (`proposed`) and the
    // velocity (points per second of the content offset). Override for paging of your own.
    virtual Point targetContentOffset(Point proposed, Point velocity) { return proposed; }

    // ---- the worked-out placing (current after the collection view's layout)
    Size contentSize() const { return contentSize_; }
    // Null-sized for an item the layout does not hold.
    Rect frameForItem(const IndexPath& indexPath) const;
    // The items whose frames meet `rect`, in order.
    std::vector<IndexPath> indexPathsInRect(const Rect& rect) const;
    bool isValid() const { return valid_; }
    // Works the placing out for the collection view's size and items.
    void prepare();

private:
    friend class CollectionView;

    CollectionView* collectionView_ = nullptr;
    Size itemSize_{50, 50};
    double minimumLineSpacing_ = 10;
    double minimumInteritemSpacing_ = 10;
    EdgeInsets sectionInset_;
    bool valid_ = false;
    std::vector<Rect> frames_;
    Size contentSize_;
};

} // namespace ui
