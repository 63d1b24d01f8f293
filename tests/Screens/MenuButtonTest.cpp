/*
 * Tests the menu row control inside a holder view. Three rows sit 40 points apart under a separate
 * top hairline, and each row's tap action appends its index to `fired`. The holder records every
 * touch phase it receives, so the tests can see which touches the rows pass on to their superview.
 * The tests cover the row's look, how a press hides the neighbouring hairlines, when a drag
 * cancels a tap, and the checkmark that is made only when first needed.
 */
#include "Screens/MenuButton.h"
#include "Screens/SeparatorView.h"
#include "tests/Screens/PanelFixture.h"

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace tessaly {
namespace {

// Three rows under a hairline in a plain holder that writes down the touches it is handed.
class MenuButtonTest : public PanelFixture {
protected:
    class Holder : public ui::View {
    public:
        using ui::View::View;
        std::vector<std::string> seen;
        void touchesBegan(const ui::TouchSet&, ui::Event*) override { seen.push_back("began"); }
        void touchesMoved(const ui::TouchSet&, ui::Event*) override { seen.push_back("moved"); }
        void touchesEnded(const ui::TouchSet&, ui::Event*) override { seen.push_back("ended"); }
        void touchesCancelled(const ui::TouchSet&, ui::Event*) override { seen.push_back("cancelled"); }
    };

    void SetUp() override {
        PanelFixture::SetUp();
        holder = std::make_shared<Holder>(ui::Rect(0, 0, 300, 400));
        // The top hairline sits at y 99, one point above the first row, so pressing row 0 also has
        // a hairline above it to hide.
        top = std::make_shared<SeparatorView>(ui::Rect(26, 99, 274, 1));
        holder->addSubview(top);
        for (int i = 0; i < 3; ++i) {
            // Rows land at y 100, 140 and 180. `i` is captured by value, so each action records
            // its own index.
            auto row = std::make_shared<MenuButton>("Row " + std::to_string(i), true,
                                                    ui::Rect(0, 100 + 40 * i, 300, 40));
            row->addAction([this, i](ui::Control&, ui::Event*) { fired.push_back(i); }, ui::touchUpInside);
            holder->addSubview(row);
            rows.push_back(row);
        }
        host->addSubview(holder);
        window->layoutIfNeeded();
    }

    std::shared_ptr<Holder> holder;
    std::shared_ptr<SeparatorView> top;
    std::vector<std::shared_ptr<MenuButton>> rows;
    std::vector<int> fired;
};

TEST_F(MenuButtonTest, RowLooksLikeAMenuRow) {
    auto& row = *rows[0];
    EXPECT_EQ(row.titleLabel()->text(), "Row 0");
    EXPECT_EQ(row.titleLabel()->frame().origin.x, 26);
    EXPECT_EQ(row.titleLabel()->textAlignment(), ui::TextAlignment::left);
    EXPECT_EQ(row.titleLabel()->font().size, 16);
    EXPECT_NEAR(row.titleLabel()->textColor().alpha, 0.87, 1e-9);
    EXPECT_EQ(row.separator()->frame(), ui::Rect(26, 39, 274, 1));
    EXPECT_EQ(row.separator()->backgroundColor(), SeparatorView::separatorColor());
}

TEST_F(MenuButtonTest, ATapFiresAndPressingHidesTheHairlinesAboveAndBelow) {
    // y 160 falls in row 1, which spans 140 to 180.
    down(1, {150, 160});
    EXPECT_TRUE(rows[1]->separator()->isHidden());
    EXPECT_TRUE(rows[0]->separator()->isHidden()); // the hairline above row 1
    EXPECT_FALSE(rows[2]->separator()->isHidden());
    EXPECT_NE(rows[1]->backgroundColor(), ui::Color::clear());
    up(1, {150, 160});
    EXPECT_EQ(fired, std::vector<int>{1});
    EXPECT_FALSE(rows[1]->separator()->isHidden());
    EXPECT_FALSE(rows[0]->separator()->isHidden());
    EXPECT_EQ(rows[1]->backgroundColor(), ui::Color::clear());
    // The holder still sees began and ended, so the row passes its touches up to its superview as
    // well as acting on them.
    EXPECT_EQ(holder->seen, (std::vector<std::string>{"began", "ended"}));

    // The first row's hairline above is the holder's own.
    down(1, {150, 110});
    // y 110 is in row 0, and the hairline above row 0 is `top`.
    EXPECT_TRUE(top->isHidden());
    up(1, {150, 110});
    EXPECT_FALSE(top->isHidden());
}

TEST_F(MenuButtonTest, ASidewaysDragFiresNothingAndMovesTheHolder) {
    down(1, {150, 160});
    // Three moves of 4 points every 20 ms carry the finger 12 points sideways, past the 10-point
    // slack. The highlight drops and the release fires nothing.
    for (int i = 1; i <= 3; ++i) {
        clock->advance(0.02);
        move(1, {150 + 4.0 * i, 160});
    }
    EXPECT_FALSE(rows[1]->isHighlighted());
    up(1, {162, 160});
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(holder->seen, (std::vector<std::string>{"began", "moved", "moved", "moved", "ended"}));
    // Up to 10 points the row still fires.
    down(1, {150, 160});
    // A move of exactly 10 points keeps the tap, so row 1 fires.
    clock->advance(0.02);
    move(1, {160, 160});
    up(1, {160, 160});
    EXPECT_EQ(fired, std::vector<int>{1});
}

TEST_F(MenuButtonTest, TheCheckmarkIsMadeOnceAndSwapsItsImage) {
    auto& row = *rows[0];
    // No checkmark view exists until setChecked is first called, even when it is called with
    // false.
    EXPECT_FALSE(row.checkmark());
    row.setChecked(false);
    auto made = row.checkmark();
    ASSERT_TRUE(made);
    EXPECT_TRUE(row.showsCheckmark());
    // 300 − 26 − 22 = 252, so the 22-point checkmark ends 26 points from the right edge, matching
    // the title's left inset, and it fills the row's 40-point height.
    EXPECT_EQ(made->frame(), ui::Rect(300 - 26 - 22, 0, 22, 40));
    EXPECT_EQ(made->image(), ui::Image::named("CheckmarkUnchecked"));
    row.setChecked(true);
    EXPECT_EQ(row.checkmark(), made);
    EXPECT_EQ(made->image(), ui::Image::named("CheckmarkChecked"));
    // Checking again reuses the same view and only swaps its image, so it appears once among the
    // subviews.
    EXPECT_EQ(std::count(row.subviews().begin(), row.subviews().end(), made), 1);
}

} // namespace
} // namespace tessaly
