#pragma once

#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class ScrollView;
}

namespace tessaly {

class MenuButton;
class SelectionPopupView;

// A row that opens the popup to choose its value (a settings text row): it gives the value shown
// and takes the choice, sending value-changed to its own targets.
class SelectionPopupRow {
public:
    virtual ~SelectionPopupRow() = default;
    virtual std::string valueText() const = 0;
    virtual void chooseValue(const std::string& value) = 0;
};

// Told the title the user picked in a popup.
class SelectionPopupViewDelegate {
public:
    virtual ~SelectionPopupViewDelegate() = default;
    virtual void selectionPopupViewDidSelect(SelectionPopupView& popup, const std::string& title) = 0;
};

// The application's one-of-many chooser: a scrolling list of text rows with rounded corners in the
// middle of the window over the dimming overlay, the current value checked and scrolled to the
// middle. A tap on a row reports its title to the row that opened the popup and to the delegate;
// a tap on the overlay closes it without a choice. Either way the popup then vanishes and leaves
// the window.
class SelectionPopupView : public ui::View {
public:
    static constexpr double rowHeight = 40;
    static constexpr double verticalInset = 12;
    static constexpr double indicatorInset = 2;
    static constexpr double cornerRadius = 4;
    static constexpr double widthShare = 0.5;
    static constexpr double heightShare = 0.7;
    static constexpr double shortWindowHeightShare = 0.9;
    static constexpr double shortestLimit = 170;
    static constexpr double springDuration = 0.35;
    static constexpr double startScale = 0.9;

    // Made in the key window, topmost (null without one); `row`, held weakly, is the row that opens
    // it and gives the current value. The opener may set the delegate and value, then calls show.
    static std::shared_ptr<SelectionPopupView> make(std::vector<std::string> options,
                                                    const std::shared_ptr<SelectionPopupRow>& row = nullptr);
    // Its size in a window of `windowSize` for `count` options.
    static ui::Size sizeFor(size_t count, ui::Size windowSize);

    std::weak_ptr<SelectionPopupRow> settingsButton;
    std::weak_ptr<SelectionPopupViewDelegate> delegate;
    const std::vector<std::string>& options() const { return options_; }
    const std::vector<std::shared_ptr<MenuButton>>& optionButtons() const { return optionButtons_; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    std::optional<std::string> value;

    // Checks the row titled `value` (and unchecks the others) and scrolls it to the middle, held
    // within the content; none scrolls to the top.
    virtual void select(const std::optional<std::string>& value);
    // Brings the overlay and the popup in.
    virtual void show();
    // Lets the overlay and the popup vanish; the popup then leaves the window.
    virtual void dismiss();
    virtual void itemButtonTouched(MenuButton& row);

    SelectionPopupView(std::vector<std::string> options, ui::Rect frame);

private:
    std::vector<std::string> options_;
    std::vector<std::shared_ptr<MenuButton>> optionButtons_;
    std::shared_ptr<ui::ScrollView> scrollView_;
};

} // namespace tessaly
