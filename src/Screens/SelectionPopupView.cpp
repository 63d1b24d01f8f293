/*
 * Shows a centred, scrolling list of options in the key window. Each option is a MenuButton, and
 * the popup checks the current value and scrolls to it. make sizes the popup from the option count
 * and the window, builds it, and links its rows to itemButtonTouched; show then adds a fresh
 * overlay and springs the popup up from a smaller, transparent state. A tap on an option checks
 * it, passes the title to the settings row and then to the delegate, and dismisses. A tap on the
 * overlay only dismisses.
 */
#include "Screens/SelectionPopupView.h"

#include "Screens/DarknessView.h"
#include "Screens/MenuButton.h"
#include "Screens/Utilities/ViewUtilities.h"

#include "ui/Application.h"
#include "ui/GestureRecognizer.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

const ui::AnimationOptions springOptions = ui::allowUserInteraction | ui::beginFromCurrentState;
// The secondary grouped background of the light appearance.
const ui::Color popupBackground = ui::Color::whiteColor();

} // namespace

ui::Size SelectionPopupView::sizeFor(size_t count, ui::Size window) {
    // The height is the rows plus the top and bottom insets, capped at a share of the window. When
    // that cap falls below shortestLimit, a different share of the window height is used instead.
    double w = std::round(window.width * widthShare);
    double limit = std::round(window.height * heightShare);
    if (limit < shortestLimit) limit = std::round(window.height * shortWindowHeightShare);
    double h = std::min(double(count) * rowHeight + 2 * verticalInset, limit);
    return {w, h};
}

std::shared_ptr<SelectionPopupView> SelectionPopupView::make(std::vector<std::string> options,
                                                             const std::shared_ptr<SelectionPopupRow>& row) {
    auto window = ui::Application::shared().keyWindow();
    // With no key window there is nowhere to show the popup, so nothing is made.
    if (!window) return nullptr;
    ui::Size k = window->bounds().size;
    ui::Size size = sizeFor(options.size(), k);
    auto popup = std::make_shared<SelectionPopupView>(
        std::move(options),
        ui::Rect((k.width - size.width) / 2, (k.height - size.height) / 2, size.width, size.height));
    popup->settingsButton = row;
    // show uses this text to check the matching row and scroll to it.
    if (row) popup->value = row->valueText();
    std::weak_ptr<SelectionPopupView> weak = popup;
    for (auto& button : popup->optionButtons_)
        button->addTarget(
            popup,
            [weak](ui::Control& sender, ui::Event*) {
                // Every option row's action runs itemButtonTouched on the popup, which the
                // callback captures weakly.
                if (auto self = weak.lock()) self->itemButtonTouched(static_cast<MenuButton&>(sender));
            },
            ui::touchUpInside);
    // make only adds the popup; show needs the superview this gives it.
    window->addSubview(popup);
    return popup;
}

SelectionPopupView::SelectionPopupView(std::vector<std::string> options, ui::Rect frame)
    : ui::View(frame), options_(std::move(options)) {
    double w = frame.width(), h = frame.height();
    scrollView_ = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, w, h));
    for (size_t i = 0; i < options_.size(); ++i) {
        auto row = std::make_shared<MenuButton>(options_[i], false,
                                                ui::Rect(0, rowHeight * double(i), w, rowHeight));
        scrollView_->addSubview(row);
        optionButtons_.push_back(row);
    }
    scrollView_->setContentSize({w, rowHeight * double(options_.size())});
    // The insets add the same top and bottom room that sizeFor counted, so a list that fits its
    // height does not scroll.
    scrollView_->setContentInset({verticalInset, 0, verticalInset, 0});
    scrollView_->setScrollIndicatorInsets({indicatorInset, 0, indicatorInset, 0});
    addSubview(scrollView_);
    setBackgroundColor(popupBackground);
    tessaly::setCornerRadius(*this, cornerRadius);
}

void SelectionPopupView::select(const std::optional<std::string>& chosen) {
    if (!chosen) {
        // With no value, no row is checked and the list is scrolled to offset 0.
        scrollView_->setContentOffset({0, 0});
        return;
    }
    for (auto& row : optionButtons_) {
        // Every row is checked or cleared, so with duplicate titles every match is checked and the
        // last one sets the scroll position.
        bool match = row->currentTitle() == *chosen;
        row->setChecked(match);
        if (!match) continue;
        ui::Rect f = row->frame();
        // This centres the row in the visible area: a row at y 200 and 44 tall, in a 300-tall
        // view, gives 200 - 150 + 22 = 72. The result is then clamped between the top inset and
        // the bottom of the content plus its inset.
        double y = f.minY() - scrollView_->bounds().height() / 2 + f.height() / 2;
        double lowest = -scrollView_->contentInset().top;
        double highest = scrollView_->contentSize().height - scrollView_->bounds().height() +
                         scrollView_->contentInset().bottom;
        scrollView_->setContentOffset({0, std::min(std::max(y, lowest), highest)});
    }
}

void SelectionPopupView::show() {
    auto* holder = superview();
    if (!holder) return;
    // Any overlay already in the holder is removed at once, so only one overlay dims the screen.
    if (auto old = darknessView(*holder)) old->removeFromSuperview();
    auto overlay = makeDarknessView(*holder);
    overlay->setAlpha(0);
    holder->insertSubviewBelow(overlay, this);
    ui::View::animate(darknessFadeDuration, 0, springOptions, [&] { overlay->setAlpha(1); });
    std::weak_ptr<SelectionPopupView> weak = sharedAs<SelectionPopupView>();
    overlay->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>(sharedView(), [weak](ui::GestureRecognizer&) {
            if (auto self = weak.lock()) self->dismiss();
        }));
    // The starting state is set without animation so the spring grows the popup from the smaller,
    // transparent state.
    ui::View::performWithoutAnimation([&] {
        setTransform(ui::AffineTransform::scale(startScale, startScale));
        setAlpha(0);
    });
    // The checkmark and scroll position are set before the entrance, so the popup appears already
    // showing the value.
    select(value);
    scrollView_->flashScrollIndicators();
    ui::View::animateSpring(springDuration, 0, 0.9, 1, springOptions, [&] {
        setTransform(ui::AffineTransform::identity());
        setAlpha(1);
    });
}

void SelectionPopupView::dismiss() {
    if (auto* holder = superview()) fadeOutDarknessView(darknessView(*holder), OverlayRemoval::always);
    // Vanishing, it takes no more touches; once gone it leaves the window rather than lingering
    // there transparent.
    setUserInteractionEnabled(false);
    std::weak_ptr<ui::View> weak = sharedView();
    ui::View::animateSpring(
        springDuration, 0, 1, 0, springOptions,
        [&] {
            setTransform(ui::AffineTransform::scale(startScale, startScale));
            setAlpha(0);
        },
        [weak](bool) {
            if (auto self = weak.lock()) self->removeFromSuperview();
        });
}

void SelectionPopupView::itemButtonTouched(MenuButton& tapped) {
    // The popup is kept alive through the callbacks below, which may remove it.
    auto self = sharedView();
    for (auto& row : optionButtons_)
        row->setChecked(row.get() == &tapped);
    std::string title = tapped.currentTitle();
    // The settings row takes the value first, then the delegate is told, and then the popup
    // dismisses.
    if (auto row = settingsButton.lock()) row->chooseValue(title);
    if (auto told = delegate.lock()) told->selectionPopupViewDidSelect(*this, title);
    dismiss();
}

} // namespace tessaly
