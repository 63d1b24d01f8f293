/*
 * Tests the popup list of options. It checks the popup's size and position from the option count
 * and the window, where it scrolls to show the current value, and how choosing, tapping the
 * overlay or dragging ends. FakeRow stands in for the row that opened the popup: it supplies the
 * starting value and records each value chosen. FakeDelegate records each selected title.
 * `numbers` makes the options "0" up to one below the count, and `resize` changes and lays out the
 * window before a popup is made.
 */
#include "Screens/SelectionPopupView.h"
#include "Screens/DarknessView.h"
#include "Screens/MenuButton.h"
#include "tests/Screens/PanelFixture.h"

#include "ui/ScrollView.h"

namespace tessaly {
namespace {

class FakeRow : public SelectionPopupRow {
public:
    std::string value = "7";
    std::vector<std::string> chosen;
    std::string valueText() const override { return value; }
    void chooseValue(const std::string& v) override {
        value = v;
        chosen.push_back(v);
    }
};

class FakeDelegate : public SelectionPopupViewDelegate {
public:
    std::vector<std::string> told;
    void selectionPopupViewDidSelect(SelectionPopupView&, const std::string& title) override {
        told.push_back(title);
    }
};

std::vector<std::string> numbers(int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(std::to_string(i));
    return texts;
}

class SelectionPopupViewTest : public PanelFixture {
protected:
    void resize(double w, double h) {
        window->setFrame({0, 0, w, h});
        window->layoutIfNeeded();
    }
};

TEST_F(SelectionPopupViewTest, SizeFollowsTheOptionsAndTheWindow) {
    struct Case {
        int options;
        double w, h;
        ui::Size size;
    };
    for (auto c :
         {Case{3, 667, 375, {334, 144}}, Case{26, 667, 375, {334, 263}}, Case{26, 400, 200, {200, 180}},
          Case{128, 1024, 768, {512, 538}}, Case{201, 2560, 1440, {1280, 1008}}}) {
        SCOPED_TRACE(testing::Message() << c.options << " options in " << c.w << "x" << c.h);
        resize(c.w, c.h);
        auto popup = SelectionPopupView::make(numbers(c.options));
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->frame().size, c.size);
        EXPECT_EQ(popup->frame().origin, ui::Point((c.w - c.size.width) / 2, (c.h - c.size.height) / 2));
        EXPECT_EQ(popup->scrollView()->contentSize(), ui::Size(c.size.width, 40.0 * c.options));
        // The last row starts at 40 × (options − 1), for example 80 for three options.
        EXPECT_EQ(popup->optionButtons().back()->frame(),
                  ui::Rect(0, 40.0 * (c.options - 1), c.size.width, 40));
        // The popup becomes the window's frontmost subview.
        EXPECT_EQ(window->subviews().back(), popup);
        popup->removeFromSuperview();
    }
}

TEST_F(SelectionPopupViewTest, TheValueIsCheckedAndScrolledToTheMiddleWithinTheContent) {
    resize(667, 375); // 26 rows in a 263-point list: 1040 of content
    struct Case {
        std::optional<std::string> value;
        double offset;
    };
    for (auto c :
         {Case{"0", -12}, Case{"25", 1040 - 263 + 12}, Case{"13", 520 - 131.5 + 20}, Case{std::nullopt, 0}}) {
        SCOPED_TRACE(c.value.value_or("none"));
        auto popup = SelectionPopupView::make(numbers(26));
        popup->value = c.value;
        popup->show();
        EXPECT_EQ(popup->scrollView()->contentOffset().y, c.offset);
        for (auto& row : popup->optionButtons()) {
            // With no value there is no checked row to test, so the row loop is skipped.
            if (!c.value) break;
            EXPECT_EQ(row->isChecked(), row->currentTitle() == *c.value);
            // Every row shows a checkmark, whether it is checked or not.
            EXPECT_TRUE(row->showsCheckmark());
        }
        popup->dismiss();
        frames(1);
    }
    // A value that is no option leaves every row unchecked.
    auto popup = SelectionPopupView::make(numbers(26));
    // "31" matches no option.
    popup->value = "31";
    popup->show();
    for (auto& row : popup->optionButtons())
        EXPECT_FALSE(row->isChecked());
}

TEST_F(SelectionPopupViewTest, ChoosingTellsTheRowAndTheDelegateThenThePopupLeavesTheWindow) {
    auto row = std::make_shared<FakeRow>();
    auto delegate = std::make_shared<FakeDelegate>();
    auto popup = SelectionPopupView::make(numbers(5), row);
    popup->delegate = delegate;
    // The popup takes its starting value from the row, here "7".
    EXPECT_EQ(popup->value, "7");
    row->value = "3";
    popup->value = "3";
    popup->show();
    frames(0.5);
    ASSERT_TRUE(darknessView(*window));
    EXPECT_EQ(darknessView(*window)->alpha(), 1);
    // The row that carries the checkmark, chosen again, still reports.
    ui::Rect rowFrame = popup->optionButtons()[3]->convertRect(popup->optionButtons()[3]->bounds(), nullptr);
    down(1, {rowFrame.midX(), rowFrame.midY()});
    up(1, {rowFrame.midX(), rowFrame.midY()});
    EXPECT_EQ(row->chosen, std::vector<std::string>{"3"});
    EXPECT_EQ(delegate->told, std::vector<std::string>{"3"});
    EXPECT_TRUE(popup->optionButtons()[3]->isChecked());
    // The popup stops taking touches as soon as a choice is made, before its leave animation ends.
    EXPECT_FALSE(popup->isUserInteractionEnabled());
    frames(0.5);
    EXPECT_FALSE(popup->superview());
    EXPECT_FALSE(darknessView(*window));
    // Nothing is left in the window to eat the next touch.
    EXPECT_EQ(window->hitTest({400, 300}, nullptr).get(), host.get());
}

TEST_F(SelectionPopupViewTest, TappingTheOverlayClosesWithoutAChoice) {
    auto row = std::make_shared<FakeRow>();
    auto popup = SelectionPopupView::make(numbers(5), row);
    popup->show();
    frames(0.5);
    // (20, 20) lies on the overlay, outside the centred popup.
    down(1, {20, 20});
    clock->advance(0.05);
    up(1, {20, 20});
    frames(0.5);
    EXPECT_TRUE(row->chosen.empty());
    EXPECT_FALSE(popup->superview());
    EXPECT_FALSE(darknessView(*window));
}

TEST_F(SelectionPopupViewTest, ADragOnTheRowsScrollsAndChoosesNothing) {
    resize(667, 375);
    auto row = std::make_shared<FakeRow>();
    auto popup = SelectionPopupView::make(numbers(26), row);
    popup->show();
    frames(0.5);
    double before = popup->scrollView()->contentOffset().y;
    ui::Point p{333, 250};
    down(1, p);
    // Ten moves of 8 points every 16 ms drag the list 80 points up, so the offset must grow by
    // more than one 40-point row.
    for (int i = 0; i < 10; ++i) {
        clock->advance(0.016);
        p.y -= 8;
        move(1, p);
    }
    up(1, p);
    frames(1);
    EXPECT_GT(popup->scrollView()->contentOffset().y, before + 40);
    EXPECT_TRUE(row->chosen.empty());
}

} // namespace
} // namespace tessaly
