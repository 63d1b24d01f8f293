// The table view as a list page uses it: rows of their own heights, cells handed out again, rows
// that grow and go with animation, taps, and the swipe that uncovers "Delete".
#include "ScrollingTestSupport.h"

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TableView.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

using namespace ui;

namespace {

class RowCell : public TableViewCell {
public:
    RowCell() { ++made; }
    void setHighlighted(bool highlighted, bool animated) override {
        TableViewCell::setHighlighted(highlighted, animated);
        highlights.push_back(highlighted);
    }
    int take = -1;
    std::vector<bool> highlights;
    static inline int made = 0;
};

// A list of takes, one row each: 60 points, 140 for the expanded one, which does not swipe.
class Takes : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Takes(int count) : takes(size_t(count)) { std::iota(takes.begin(), takes.end(), 0); }
    int numberOfRowsInSection(TableView&, int) override { return int(takes.size()); }
    std::shared_ptr<TableViewCell> cellForRowAt(TableView& table, const IndexPath& path) override {
        auto cell = std::static_pointer_cast<RowCell>(table.dequeueReusableCell("Row", path));
        cell->take = takes[size_t(path.row())];
        return cell;
    }
    bool canEditRowAt(TableView&, const IndexPath& path) override { return path.row() != expanded; }
    std::optional<double> heightForRowAt(TableView&, const IndexPath& path) override {
        return path.row() == expanded ? 140 : 60;
    }
    void didSelectRowAt(TableView&, const IndexPath& path) override { selected.push_back(path.row()); }
    std::vector<TableViewRowAction> editActionsForRowAt(TableView& table, const IndexPath& path) override {
        int take = takes[size_t(path.row())];
        return {{"Delete", [this, &table, take](const IndexPath&) { remove(table, take); }}};
    }
    // As the page deletes: the take goes from the list, then its row from the table.
    void remove(TableView& table, int take) {
        auto it = std::find(takes.begin(), takes.end(), take);
        if (it == takes.end()) return;
        int row = int(it - takes.begin());
        table.beginUpdates();
        takes.erase(it);
        table.deleteRows({IndexPath::forRow(row)});
        table.endUpdates();
    }

    std::vector<int> takes;
    int expanded = -1;
    std::vector<int> selected;
};

class TableViewTest : public ScrollingTest {
protected:
    void SetUp() override {
        ScrollingTest::SetUp();
        RowCell::made = 0;
    }
    void make(int count) {
        takes = std::make_shared<Takes>(count);
        table = std::make_shared<TableView>(Rect(0, 0, 400, 600));
        table->registerCell<RowCell>("Row");
        table->setDataSource(takes);
        table->setDelegate(takes);
        window->addSubview(table);
        window->layoutIfNeeded();
    }
    void tap(Point p) { drag(p, {0, 0}, 0); }
    std::shared_ptr<RowCell> cell(int row) {
        return std::static_pointer_cast<RowCell>(table->cellForRow(IndexPath::forRow(row)));
    }
    std::vector<int> shownTakes() {
        std::vector<int> shown;
        for (auto& c : table->visibleCells())
            shown.push_back(std::static_pointer_cast<RowCell>(c)->take);
        return shown;
    }

    std::shared_ptr<Takes> takes;
    std::shared_ptr<TableView> table;
};

TEST_F(TableViewTest, RowsHaveTheirHeightsAndOnlyThoseInSightHaveCells) {
    make(1000);
    takes->expanded = 2;
    table->reloadData();
    EXPECT_EQ(table->rectForRow(IndexPath::forRow(2)), Rect(0, 120, 400, 140));
    EXPECT_EQ(table->rectForRow(IndexPath::forRow(3)), Rect(0, 260, 400, 60));
    EXPECT_EQ(table->contentSize(), (Size{400, 999 * 60 + 140}));
    EXPECT_EQ(table->indexPathForRow({10, 259}), IndexPath::forRow(2));
    EXPECT_EQ(table->indexPathForRow({10, 260}), IndexPath::forRow(3));
    EXPECT_EQ(table->indexPathForRow({10, 1e6}), std::nullopt);
    // 600 points: rows 0 to 8 (row 8 ends at 620).
    EXPECT_EQ(shownTakes(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(cell(3)->frame(), Rect(0, 260, 400, 60));
    // Through all thousand rows, a dozen cells serve.
    for (double y = 0; y < 60000; y += 250) {
        table->setContentOffset({0, y});
        auto rows = table->indexPathsForVisibleRows();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(cell(rows.front().row())->take, rows.front().row());
    }
    EXPECT_LE(RowCell::made, 13);
}

TEST_F(TableViewTest, UpdatesGlideRowsToTheirNewHeights) {
    make(20);
    auto fourth = cell(3);
    takes->expanded = 2;
    table->beginUpdates();
    table->endUpdates();
    // The model is there at once; what is shown glides over updateDuration.
    EXPECT_EQ(fourth->frame(), Rect(0, 260, 400, 60));
    EXPECT_EQ(table->contentSize().height, 19 * 60 + 140);
    EXPECT_EQ(cell(2)->bounds().height(), 140);
    advance(0.15);
    double y = fourth->presentationCenter().y - 30;
    EXPECT_GT(y, 180);
    EXPECT_LT(y, 260);
    advance(0.2);
    EXPECT_EQ(fourth->presentationCenter().y - 30, 260);
    // Collapsing again, rows come back.
    takes->expanded = -1;
    table->beginUpdates();
    table->endUpdates();
    advance(0.4);
    EXPECT_EQ(fourth->frame(), Rect(0, 180, 400, 60));
}

TEST_F(TableViewTest, DeletedRowsFadeAndTheRestCloseUp) {
    make(3);
    auto second = cell(1), third = cell(2);
    takes->remove(*table, 1);
    EXPECT_EQ(table->numberOfRows(), 2);
    EXPECT_EQ(cell(1), third);
    EXPECT_EQ(third->frame(), Rect(0, 60, 400, 60));
    advance(0.15);
    EXPECT_LT(second->presentationAlpha(), 1);
    EXPECT_FALSE(second->isHidden());
    advance(0.2);
    EXPECT_TRUE(second->isHidden());
    EXPECT_EQ(second->alpha(), 1);
    EXPECT_EQ(shownTakes(), (std::vector<int>{0, 2}));
    // The faded cell serves again.
    takes->takes.push_back(7);
    table->reloadData();
    EXPECT_EQ(shownTakes(), (std::vector<int>{0, 2, 7}));
    EXPECT_EQ(RowCell::made, 3);
    // Down to no rows at all.
    for (int take : {0, 2, 7})
        takes->remove(*table, take);
    advance(0.4);
    EXPECT_EQ(table->numberOfRows(), 0);
    EXPECT_EQ(table->contentSize().height, 0);
    EXPECT_TRUE(shownTakes().empty());
}

TEST_F(TableViewTest, ATapSelectsAndHighlightsWhileHeldButADragDoesNot) {
    make(20);
    tap({100, 90});
    EXPECT_EQ(takes->selected, std::vector<int>{1});
    EXPECT_EQ(cell(1)->highlights, (std::vector<bool>{true, false}));
    drag({100, 150}, {0, -10}, 5);
    EXPECT_EQ(takes->selected, std::vector<int>{1});
    EXPECT_EQ(cell(2)->highlights, (std::vector<bool>{true, false}));
}

TEST_F(TableViewTest, ASwipeUncoversDeleteWhichDeletesAtOnce) {
    make(10);
    takes->expanded = 4;
    table->reloadData();
    // Not far enough, and slow: it closes again.
    drag({300, 90}, {-6, 0}, 4, 0.3);
    frames(0.5);
    EXPECT_EQ(table->rowShowingActions(), std::nullopt);
    EXPECT_EQ(cell(1)->contentView()->frame().minX(), 0);
    // A swipe to the left uncovers the button at the right end.
    drag({300, 90}, {-15, 0}, 6);
    frames(0.5);
    ASSERT_EQ(table->rowShowingActions(), IndexPath::forRow(1));
    double shift = cell(1)->contentView()->frame().minX();
    EXPECT_LE(shift, -74);
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_TRUE(takes->selected.empty());
    // The button is there, and a tap on it deletes the row without asking.
    auto hit = window->hitTest({399, 90}, nullptr);
    auto* button = dynamic_cast<Button*>(hit.get());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->currentTitle(), "Delete");
    tap({399 + shift / 2, 90});
    EXPECT_EQ(takes->takes, (std::vector<int>{0, 2, 3, 4, 5, 6, 7, 8, 9}));
    frames(0.5);
    EXPECT_EQ(table->rowShowingActions(), std::nullopt);
    EXPECT_EQ(shownTakes().front(), 0);
    EXPECT_EQ(cell(1)->take, 2);
    EXPECT_EQ(cell(1)->contentView()->frame().minX(), 0);

    // Open again: a tap elsewhere only covers the buttons.
    drag({300, 90}, {-15, 0}, 6);
    frames(0.5);
    ASSERT_TRUE(table->rowShowingActions());
    tap({100, 250});
    frames(0.5);
    EXPECT_EQ(table->rowShowingActions(), std::nullopt);
    EXPECT_TRUE(takes->selected.empty());
    EXPECT_EQ(takes->takes.size(), 9u);
    // The expanded row (now row 3) does not swipe.
    drag({300, 3 * 60 + 70}, {-15, 0}, 6);
    frames(0.5);
    EXPECT_EQ(table->rowShowingActions(), std::nullopt);
}

TEST_F(TableViewTest, MonospacedDigitsAreAStyleOfTheirOwn) {
    // Every digit takes one width, so a running time does not jitter.
    auto label = std::make_shared<Label>();
    label->setFont(Font::monospacedDigitSystemFont(16));
    std::vector<double> widths;
    for (const char* text : {"1:11", "8:88", "0:00", "4:47"}) {
        label->setText(text);
        widths.push_back(label->sizeThatFits({}).width);
    }
    EXPECT_EQ(std::count(widths.begin(), widths.end(), widths.front()), 4);
    // The same text in the plain font is another picture.
    auto plain = std::make_shared<Label>();
    plain->setFont(Font::systemFont(16));
    plain->setText("4:47");
    unsigned variant = 0;
    EXPECT_NE(label->sharedContent(variant), plain->sharedContent(variant));
    EXPECT_EQ(Font::monospacedDigitSystemFont(16).withSize(11), Font::monospacedDigitSystemFont(11));
}

} // namespace
