#pragma once

#include "ui/Color.h"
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

class Button;
class TableView;

// A row of a table view. The table tells it while a finger holds it (setHighlighted); it shows
// nothing for that unless a subclass draws a highlight.
class TableViewCell : public ReusableCell {
public:
    using ReusableCell::ReusableCell;

    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated) { highlighted_ = highlighted; }

private:
    bool highlighted_ = false;
};

// A button that a leftward swipe on a row uncovers at its right end ("Delete").
struct TableViewRowAction {
    std::string title;
    // Runs when the button is tapped, with the row it belongs to then.
    std::function<void(const IndexPath&)> handler;
    Color backgroundColor = Color::systemRed();
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfRowsInSection(TableView& tableView, int section) = 0;
    // Dequeues a cell (dequeueReusableCell) and fills it for the row.
    virtual std::shared_ptr<TableViewCell> cellForRowAt(TableView& tableView, const IndexPath& indexPath) = 0;
    // Whether the row may be swiped to uncover its actions.
    virtual bool canEditRowAt(TableView& tableView, const IndexPath& indexPath) { return true; }
};

// Also the scroll view's delegate.
class TableViewDelegate : public ScrollViewDelegate {
public:
    // The row's height; none: the table's rowHeight.
    virtual std::optional<double> heightForRowAt(TableView& tableView, const IndexPath& indexPath) {
        return std::nullopt;
    }
    // A tap on the row that no control in it took, and no drag or swipe cancelled.
    virtual void didSelectRowAt(TableView& tableView, const IndexPath& indexPath) {}
    // The buttons a leftward swipe uncovers, right to left; none: the row does not swipe.
    virtual std::vector<TableViewRowAction> editActionsForRowAt(TableView& tableView,
                                                                const IndexPath& indexPath) {
        return {};
    }
};

// A vertical list of rows (one section) of heights the delegate gives, shown by cells that the
// data source fills and that are handed out again as they scroll out of sight. Heights and rows
// change between beginUpdates and endUpdates, which moves the rows to their new places, and
// fades deleted rows out, in updateDuration. A row swiped to the left uncovers its actions; a
// tap elsewhere, a scroll, or another swipe covers them again. The table draws no separators.
class TableView : public ScrollView {
public:
    static constexpr double updateDuration = 0.3;

    explicit TableView(Rect frame = {});

    // Both held weakly; the delegate is the scroll view's delegate too.
    void setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource) { dataSource_ = dataSource; }
    void setDelegate(const std::shared_ptr<TableViewDelegate>& delegate);
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);

    void registerCell(const std::string& identifier, std::function<std::shared_ptr<TableViewCell>()> make);
    template <class Cell> void registerCell(const std::string& identifier) {
        registerCell(identifier, [] { return std::make_shared<Cell>(); });
    }
    // A cell for the row, placed where it goes: one waiting for reuse, or a new one. Null for an
    // identifier never registered.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier,
                                                       const IndexPath& indexPath);

    // Asks the data source and the delegate again for everything; the cells follow at the next
    // layout.
    void reloadData();
    int numberOfRows(int section = 0);

    // Changes between these two (nested pairs count as one) take effect together at the last
    // endUpdates: the heights are asked again and the rows glide to their new places.
    void beginUpdates();
    void endUpdates();
    // Rows the data source has already dropped; their cells fade out. Outside begin and end,
    // an update of its own.
    void deleteRows(const std::vector<IndexPath>& indexPaths);

    // The cells in sight, in row order, as of now.
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    // The cell in sight for the row, or null.
    std::shared_ptr<TableViewCell> cellForRow(const IndexPath& indexPath);
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell);
    std::optional<IndexPath> indexPathForRow(Point point);
    Rect rectForRow(const IndexPath& indexPath);

    // The row whose actions are uncovered, if any; and covering them again.
    std::optional<IndexPath> rowShowingActions() const;
    void hideRowActions(bool animated);

    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, Event* event) override;
    void touchesEnded(const TouchSet& touches, Event* event) override;
    void touchesCancelled(const TouchSet& touches, Event* event) override;

protected:
    void dragWillBegin() override;

private:
    class Swipe;
    friend class Swipe;
    // The row swiped open or being swiped: its cell, its buttons, how far its content moved.
    struct SwipeState {
        IndexPath row;
        std::weak_ptr<TableViewCell> cell;
        std::shared_ptr<View> buttons;
        std::vector<TableViewRowAction> actions;
        double width = 0;
        double startOffset = 0;
        bool open = false;
    };

    void knowRows();
    void showCellsInSight();
    void place(TableViewCell& cell, const IndexPath& indexPath);
    // Takes a cell out of sight, ready to be handed out again.
    void recycle(const std::shared_ptr<TableViewCell>& cell);
    void applyUpdates();

    // TableViewSwipe.cpp
    bool swipeMayBegin(Point start, Point translation);
    void handleSwipe(PanGestureRecognizer& pan);
    void slideContent(TableViewCell& cell, double offset);
    void buildActionButtons(SwipeState& swipe, TableViewCell& cell);
    void tapAction(size_t index);
    void endSwipe(bool animated);

    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> tableDelegate_;
    double rowHeight_ = 44;
    CellReuseQueue reuse_;
    VisibleCells<TableViewCell> visible_;
    // Rows as last asked: each row's top, and the end of the last one.
    bool rowsKnown_ = false;
    std::vector<double> tops_;
    int updateDepth_ = 0;
    std::vector<int> deleted_;
    ItemTouch selecting_;
    std::shared_ptr<PanGestureRecognizer> swipePan_;
    std::shared_ptr<const int> swipeToken_ = std::make_shared<const int>(0);
    std::optional<SwipeState> swipe_;
};

} // namespace ui
