#pragma once

#include "ui/CollectionViewFlowLayout.h"
#include "ui/IndexPath.h"
#include "ui/ReusableCell.h"
#include "ui/ScrollView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class CollectionView;

// A cell of a collection view.
class CollectionViewCell : public ReusableCell {
public:
    using ReusableCell::ReusableCell;
};

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfItemsInSection(CollectionView& collectionView, int section) = 0;
    // Dequeues a cell (dequeueReusableCell) and fills it for the item.
    virtual std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView& collectionView,
                                                              const IndexPath& indexPath) = 0;
};

// Also the scroll view's delegate.
class CollectionViewDelegate : public ScrollViewDelegate {
public:
    // The item's size in a flow layout; none: the layout's itemSize.
    virtual std::optional<Size> sizeForItemAt(CollectionView& collectionView,
                                              CollectionViewFlowLayout& layout, const IndexPath& indexPath) {
        return std::nullopt;
    }
    // A tap on the item's cell that no control inside it took, and no drag cancelled.
    virtual void didSelectItemAt(CollectionView& collectionView, const IndexPath& indexPath) {}
};

// A scroll view of items (one section) placed by a flow layout, shown by cells that the data
// source fills and that are handed out again as they scroll out of sight. Only the cells of the
// items in sight exist as subviews (cells waiting for reuse stay hidden among them).
class CollectionView : public ScrollView {
public:
    enum ScrollPosition : unsigned { centeredHorizontally = 1, centeredVertically = 2 };

    CollectionView(Rect frame, std::shared_ptr<CollectionViewFlowLayout> layout);
    ~CollectionView() override;

    const std::shared_ptr<CollectionViewFlowLayout>& collectionViewLayout() const { return layout_; }
    // Both held weakly; the delegate is the scroll view's delegate too.
    void setDataSource(const std::shared_ptr<CollectionViewDataSource>& dataSource) {
        dataSource_ = dataSource;
    }
    void setDelegate(const std::shared_ptr<CollectionViewDelegate>& delegate);

    // Cells of this identifier are made by `make` when none waits for reuse.
    void registerCell(const std::string& identifier,
                      std::function<std::shared_ptr<CollectionViewCell>()> make);
    template <class Cell> void registerCell(const std::string& identifier) {
        registerCell(identifier, [] { return std::make_shared<Cell>(); });
    }
    // A cell for the item, placed where it goes: one waiting for reuse, or a new one. Null for an
    // identifier never registered.
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& identifier,
                                                            const IndexPath& indexPath);

    // Asks the data source again for everything; the cells follow at the next layout.
    void reloadData();
    int numberOfItems(int section = 0);

    // The cells in sight, in item order, as of now.
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleItems();
    // The cell in sight for the item, or null.
    std::shared_ptr<CollectionViewCell> cellForItem(const IndexPath& indexPath);
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell);
    std::optional<IndexPath> indexPathForItem(Point point);

    // Brings the item to the middle (along the axes asked), as far as the content allows.
    void scrollToItem(const IndexPath& indexPath, unsigned position, bool animated);

    // The item's size: the delegate's, else the layout's itemSize.
    Size sizeForItem(const IndexPath& indexPath, CollectionViewFlowLayout& layout);

    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, Event* event) override;
    void touchesEnded(const TouchSet& touches, Event* event) override;
    void touchesCancelled(const TouchSet& touches, Event* event) override;

protected:
    Point targetContentOffset(Point proposed, Point velocity) override;

private:
    // Makes the cells of the items in sight, and hands those out of sight back for reuse.
    void showCellsInSight();
    void prepareLayout();

    std::shared_ptr<CollectionViewFlowLayout> layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> collectionDelegate_;
    CellReuseQueue reuse_;
    VisibleCells<CollectionViewCell> visible_;
    std::optional<int> itemCount_;
    Size preparedFor_{-1, -1};
    ItemTouch selecting_;
};

} // namespace ui
