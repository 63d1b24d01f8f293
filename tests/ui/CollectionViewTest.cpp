// The collection view with its flow layout: where the items go, the cells that show them and
// are handed out again, selection, scrolling to an item, and paging through the layout.
#include "ScrollingTestSupport.h"

#include "ui/Button.h"
#include "ui/CollectionView.h"
#include "ui/LongPressGestureRecognizer.h"

#include <cmath>
#include <set>
#include <vector>

using namespace ui;

namespace {

class TileCell : public CollectionViewCell {
public:
    TileCell() {
        button = std::make_shared<Button>(Rect(0, 0, 20, 20));
        contentView()->addSubview(button);
        ++made;
    }
    void prepareForReuse() override { ++reused; }
    std::shared_ptr<Button> button;
    int item = -1;
    static inline int made = 0, reused = 0;
};

// Data source and delegate of a row of `count` tiles.
class Tiles : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    int numberOfItemsInSection(CollectionView&, int) override { return count; }
    std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView& view, const IndexPath& path) override {
        auto cell = std::static_pointer_cast<TileCell>(view.dequeueReusableCell("Tile", path));
        cell->item = path.item;
        return cell;
    }
    void didSelectItemAt(CollectionView&, const IndexPath& path) override { selected.push_back(path.item); }
    void scrollViewDidEndDecelerating(ScrollView&) override { ++rests; }

    int count = 6;
    std::vector<int> selected;
    int rests = 0;
};

// A layout that pages one item at a time, by the direction of the fling.
class PagingLayout : public CollectionViewFlowLayout {
public:
    Point targetContentOffset(Point proposed, Point velocity) override {
        double page = itemSize().width + minimumLineSpacing();
        double h = collectionView()->contentOffset().x / page;
        double target = velocity.x < 0   ? std::ceil(h) - 1
                        : velocity.x > 0 ? std::floor(h) + 1
                                         : std::round(h);
        return {page * target, 0};
    }
};

class CollectionViewTest : public ScrollingTest {
protected:
    void SetUp() override {
        ScrollingTest::SetUp();
        TileCell::made = TileCell::reused = 0;
        tiles = std::make_shared<Tiles>();
    }
    // A chooser-like row: square items of side c, spacing s between columns, insets as given.
    void make(Rect frame, double c, double s, EdgeInsets inset,
              std::shared_ptr<CollectionViewFlowLayout> layout = {}) {
        if (!layout) layout = std::make_shared<CollectionViewFlowLayout>();
        layout->setItemSize({c, c});
        layout->setMinimumLineSpacing(s);
        layout->setSectionInset(inset);
        view = std::make_shared<CollectionView>(frame, layout);
        view->registerCell<TileCell>("Tile");
        view->setDataSource(tiles);
        view->setDelegate(tiles);
        window->addSubview(view);
        window->layoutIfNeeded();
    }
    void tap(Point p, double hold = 0.05) {
        backend->touchDown(1, p);
        clock->advance(hold);
        foundation::DispatchQueue::main().runDue();
        backend->touchUp(1, p);
    }
    Rect frameOf(int item) { return view->collectionViewLayout()->frameForItem(IndexPath::forItem(item)); }

    std::shared_ptr<Tiles> tiles;
    std::shared_ptr<CollectionView> view;
};

TEST_F(CollectionViewTest, FlowLayoutPlacesItemsInColumns) {
    struct Case {
        const char* name;
        Size size;
        int count;
        double c, s, inset, vertical;
        std::vector<Point> origins; // of the first items
        double contentWidth;
    };
    const Case cases[] = {
        // One row: each item alone in its column, centred in the height.
        {"800 x 350, 6",
         {800, 350},
         6,
         263,
         43.5,
         43.5,
         0,
         {{43.5, 43.5}, {350, 43.5}},
         43.5 * 2 + 6 * 306.5 - 43.5},
        // Two rows: equal thirds of the free height above, between and below.
        {"1024 x 700, 6",
         {1024, 700},
         6,
         280,
         136,
         136,
         140.0 / 3,
         {{136, 140.0 / 3}, {136, 140.0 / 3 * 2 + 280}, {552, 140.0 / 3}},
         136 + 3 * 280 + 2 * 136 + 136},
        // The last column, not full, starts at the top.
        {"1024 x 700, 5",
         {1024, 700},
         5,
         280,
         136,
         136,
         140.0 / 3,
         {{136, 140.0 / 3},
          {136, 140.0 / 3 * 2 + 280},
          {552, 140.0 / 3},
          {552, 140.0 / 3 * 2 + 280},
          {968, 140.0 / 3}},
         136 + 3 * 280 + 2 * 136 + 136},
        // A paging strip one tile high, one tile centred by its insets.
        {"500 x 250 strip, 6", {500, 250}, 6, 250, 70, 125, 0, {{125, 0}, {445, 0}}, 125 * 2 + 6 * 320 - 70},
        {"empty", {800, 350}, 0, 263, 43.5, 43.5, 0, {}, 43.5 * 2},
    };
    for (const auto& c : cases) {
        tiles->count = c.count;
        make({0, 0, c.size.width, c.size.height}, c.c, c.s, {c.vertical, c.inset, c.vertical, c.inset});
        for (size_t i = 0; i < c.origins.size(); ++i) {
            EXPECT_NEAR(frameOf(int(i)).minX(), c.origins[i].x, 1e-9) << c.name << " item " << i;
            EXPECT_NEAR(frameOf(int(i)).minY(), c.origins[i].y, 1e-9) << c.name << " item " << i;
        }
        EXPECT_NEAR(view->contentSize().width, c.contentWidth, 1e-9) << c.name;
        EXPECT_EQ(view->contentSize().height, c.size.height) << c.name;
        view->removeFromSuperview();
    }
}

TEST_F(CollectionViewTest, OnlyCellsInSightExistAndTheyAreHandedOutAgain) {
    tiles->count = 300;
    make({0, 0, 800, 350}, 263, 43.5, {0, 43.5, 0, 43.5});
    auto inSight = [&] {
        std::vector<int> items;
        for (auto& cell : view->visibleCells())
            items.push_back(std::static_pointer_cast<TileCell>(cell)->item);
        return items;
    };
    EXPECT_EQ(inSight(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(TileCell::made, 3);
    // Scrolled through every item: a handful of cells serve them all.
    for (int x = 0; x <= 306.5 * 297; x += 100) {
        view->setContentOffset({double(x), 0});
        auto items = inSight();
        ASSERT_FALSE(items.empty());
        for (int item : items) {
            auto cell = view->cellForItem(IndexPath::forItem(item));
            EXPECT_FALSE(cell->isHidden());
            EXPECT_EQ(cell->frame(), frameOf(item));
        }
    }
    EXPECT_LE(TileCell::made, 5);
    EXPECT_GT(TileCell::reused, 250);
    // Reloading asks for every cell in sight again, and follows a new count.
    tiles->count = 2;
    view->setContentOffset({0, 0});
    view->reloadData();
    EXPECT_EQ(inSight(), (std::vector<int>{0, 1}));
    EXPECT_EQ(view->numberOfItems(), 2);
    size_t shown = 0;
    for (auto& sub : view->subviews())
        shown += dynamic_cast<TileCell*>(sub.get()) && !sub->isHidden();
    EXPECT_EQ(shown, 2u);
}

TEST_F(CollectionViewTest, ATapSelectsTheItemUnlessADragOrAControlTakesIt) {
    make({0, 0, 800, 350}, 263, 43.5, {0, 43.5, 0, 43.5});
    tap({400, 200});
    EXPECT_EQ(tiles->selected, (std::vector<int>{1}));
    // Between the items: nothing.
    tap({330, 200});
    // Dragged: the row scrolls and nothing is selected.
    drag({400, 200}, {-10, 0}, 5);
    EXPECT_EQ(tiles->selected, (std::vector<int>{1}));
    frames(3);
    view->setContentOffset({0, 0});
    // A button in the cell fires and selects nothing.
    int fired = 0;
    auto cell = std::static_pointer_cast<TileCell>(view->cellForItem(IndexPath::forItem(0)));
    cell->button->addAction([&](Control&, Event*) { ++fired; }, touchUpInside);
    Point onButton = cell->button->convertPoint({10, 10}, nullptr);
    tap(onButton);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(tiles->selected, (std::vector<int>{1}));
    // A tap recognizer on the collection view leaves the button its tap, and takes the rest.
    int spaceTaps = 0;
    auto owner = std::make_shared<int>(0);
    auto exit = std::make_shared<TapGestureRecognizer>(owner, [&](GestureRecognizer&) { ++spaceTaps; });
    view->addGestureRecognizer(exit);
    tap(onButton);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(spaceTaps, 0);
    tap({400, 200});
    EXPECT_EQ(spaceTaps, 1);
    EXPECT_EQ(tiles->selected, (std::vector<int>{1}));
}

TEST_F(CollectionViewTest, ScrollsToAnItemCentredAsFarAsTheContentAllows) {
    tiles->count = 6;
    make({0, 0, 500, 250}, 250, 70, {0, 125, 0, 125});
    view->scrollToItem(IndexPath::forItem(3),
                       CollectionView::centeredHorizontally | CollectionView::centeredVertically, false);
    EXPECT_EQ(view->contentOffset(), (Point{3 * 320, 0}));
    view->scrollToItem(IndexPath::forItem(5), CollectionView::centeredHorizontally, true);
    frames(0.5);
    EXPECT_EQ(view->contentOffset(), (Point{5 * 320, 0}));
    // Not paging: the first items cannot come to the middle.
    view->removeFromSuperview();
    make({0, 0, 800, 350}, 263, 43.5, {0, 43.5, 0, 43.5});
    view->scrollToItem(IndexPath::forItem(0), CollectionView::centeredHorizontally, false);
    EXPECT_EQ(view->contentOffset(), (Point{0, 0}));
    view->scrollToItem(IndexPath::forItem(5), CollectionView::centeredHorizontally, false);
    EXPECT_EQ(view->contentOffset().x, view->maximumContentOffset().x);
}

TEST_F(CollectionViewTest, TheLayoutChoosesWhereAFlingRests) {
    tiles->count = 6;
    make({0, 0, 500, 250}, 250, 70, {0, 125, 0, 125}, std::make_shared<PagingLayout>());
    view->setDecelerationRate(ScrollView::decelerationRateFast);
    // A short quick swipe to the left moves on one page; one to the right comes back.
    drag({300, 100}, {-12, 0}, 4);
    frames(2);
    EXPECT_EQ(view->contentOffset().x, 320);
    EXPECT_EQ(tiles->rests, 1);
    drag({300, 100}, {12, 0}, 4);
    frames(2);
    EXPECT_EQ(view->contentOffset().x, 0);
    // The wheel pages the same way.
    backend->scrollWheel({250, 100}, {0, 40});
    frames(2);
    EXPECT_EQ(view->contentOffset().x, 320);
    EXPECT_EQ(tiles->rests, 3);
}

TEST_F(CollectionViewTest, ALongPressTakesTheTouchFromTheCell) {
    make({0, 0, 800, 350}, 263, 43.5, {0, 43.5, 0, 43.5});
    std::vector<GestureRecognizer::State> states;
    auto owner = std::make_shared<int>(0);
    auto cell = view->cellForItem(IndexPath::forItem(1));
    auto press = std::make_shared<LongPressGestureRecognizer>(
        owner, [&](GestureRecognizer& r) { states.push_back(r.state()); });
    cell->contentView()->addGestureRecognizer(press);
    using S = GestureRecognizer::State;
    // Held: it begins after half a second, and the item is not selected.
    tap({400, 200}, 0.6);
    EXPECT_EQ(states, (std::vector<S>{S::began, S::ended}));
    EXPECT_TRUE(tiles->selected.empty());
    // Lifted sooner: a plain tap.
    states.clear();
    tap({400, 200}, 0.3);
    frames(0.5);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(tiles->selected, (std::vector<int>{1}));
    // Moved away first: no long press.
    backend->touchDown(1, {400, 200});
    clock->advance(0.1);
    backend->touchMove(1, {400, 215});
    frames(0.6);
    backend->touchUp(1, {400, 215});
    EXPECT_TRUE(states.empty());
}

} // namespace
