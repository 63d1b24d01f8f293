// The table view's swipe to the left that uncovers a row's actions.

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TableView.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Each action button is at least minimumButtonWidth wide, or its title's fitted width plus
// buttonPadding on both sides when that is wider; a 60-point title gives a 90-point button.
constexpr double minimumButtonWidth = 74, buttonPadding = 15;
// A release faster than this (points per second) opens or closes whatever the position.
constexpr double flingSpeed = 300;
constexpr double slideDuration = 0.25;
// Dragged beyond its buttons, the content follows at this fraction of the finger.
constexpr double beyondGive = 0.3;

} // namespace

// A pan becomes a row swipe only if it is more horizontal than vertical and starts on a row. On
// the row already swiped it may go either way while that row is open, otherwise only left. A new
// swipe needs a leftward pan on an editable row whose delegate returns at least one action and
// whose cell exists.
bool TableView::swipeMayBegin(Point start, Point translation) {
    if (std::abs(translation.x) <= std::abs(translation.y)) return false;
    auto row = indexPathForRow(start);
    if (!row) return false;
    if (swipe_ && swipe_->row == *row) return swipe_->open || translation.x < 0;
    if (translation.x >= 0) return false;
    auto source = dataSource_.lock();
    auto d = tableDelegate_.lock();
    if (!source || !d || !source->canEditRowAt(*this, *row)) return false;
    auto actions = d->editActionsForRowAt(*this, *row);
    auto cell = cellForRow(*row);
    if (actions.empty() || !cell) return false;
    // Any earlier swipe is closed first, so its cell slides back and loses its buttons before
    // swipe_ is replaced.
    endSwipe(true);
    swipe_ = SwipeState{*row, cell, nullptr, std::move(actions)};
    buildActionButtons(*swipe_, *cell);
    return true;
}

// Widths are summed in a first pass because the container's width and place depend on the total;
// the second pass lays the buttons out from the right. For widths 90 then 74 the container is 164
// wide, with the first button at x 74 and the second at x 0.
void TableView::buildActionButtons(SwipeState& swipe, TableViewCell& cell) {
    Rect b = cell.bounds();
    auto buttons = std::make_shared<View>();
    double x = 0;
    std::vector<std::shared_ptr<Button>> made;
    // The first action at the right end, the others to its left.
    for (size_t i = 0; i < swipe.actions.size(); ++i) {
        auto button = std::make_shared<Button>();
        button->setTitle(swipe.actions[i].title);
        button->setTitleColor(Color::whiteColor());
        button->setBackgroundColor(swipe.actions[i].backgroundColor);
        double width =
            std::max(minimumButtonWidth, button->titleLabel()->sizeThatFits({}).width + 2 * buttonPadding);
        button->setFrame({0, 0, width, b.height()});
        button->setAutoresizingMask(flexibleHeight);
        // The lambda keeps the index, not the action, so tapAction looks it up in whatever swipe_
        // holds when the tap arrives.
        button->addTarget(
            swipeToken_, [this, i](Control&, Event*) { tapAction(i); }, touchUpInside);
        made.push_back(button);
        x += width;
    }
    // The width is both the offset the content rests at when open and the point past which a drag
    // starts to give.
    swipe.width = x;
    buttons->setFrame({b.maxX() - x, b.minY(), x, b.height()});
    // A flexible left margin keeps the buttons pinned to the cell's right edge if the cell is
    // resized.
    buttons->setAutoresizingMask(flexibleLeftMargin | flexibleHeight);
    double left = x;
    for (auto& button : made) {
        left -= button->frame().width();
        button->setFrame({left, 0, button->frame().width(), b.height()});
        buttons->addSubview(button);
    }
    swipe.buttons = buttons;
    cell.insertSubviewBelow(buttons, cell.contentView().get());
}

// The offset is measured from the cell's horizontal middle: 0 is closed, -width is open.
void TableView::slideContent(TableViewCell& cell, double offset) {
    auto& content = cell.contentView();
    content->setCenter({cell.bounds().midX() + offset, content->center().y});
}

void TableView::handleSwipe(PanGestureRecognizer& pan) {
    if (!swipe_) return;
    auto cell = swipe_->cell.lock();
    if (!cell) return endSwipe(false);
    // Read from where the content actually sits, so a pan on an already open row starts from
    // -width.
    double offset = cell->contentView()->center().x - cell->bounds().midX();
    switch (pan.state()) {
    case GestureRecognizer::State::began:
        swipe_->startOffset = offset;
        break;
    case GestureRecognizer::State::changed: {
        // Clamped at 0, so the content never moves right of its resting place.
        double to = std::min(0.0, swipe_->startOffset + pan.translation(this).x);
        // Past the buttons only a fraction of the overshoot is applied: with width 164 and a drag
        // to -200, the content goes to -164 + (-36 × 0.3) = -174.8.
        if (to < -swipe_->width) to = -swipe_->width + (to + swipe_->width) * beyondGive;
        performWithoutAnimation([&] { slideContent(*cell, to); });
        break;
    }
    case GestureRecognizer::State::ended:
    case GestureRecognizer::State::cancelled: {
        // A cancelled pan counts as zero velocity, so only the position decides.
        double v = pan.state() == GestureRecognizer::State::ended ? pan.velocity(this).x : 0;
        // A fast leftward release opens and a fast rightward one closes; otherwise the row opens
        // if it is more than half open. With width 164 and offset -90, a release at rest opens,
        // while one at +400 closes.
        bool open = v < -flingSpeed || (v <= flingSpeed && offset < -swipe_->width / 2);
        if (!open) return endSwipe(true);
        swipe_->open = true;
        double width = swipe_->width;
        animate(slideDuration, 0, allowUserInteraction | beginFromCurrentState,
                [&] { slideContent(*cell, -width); });
        break;
    }
    default:
        break;
    }
}

// The action and row are copied before the handler runs, because the handler may end the swipe or
// start another.
void TableView::tapAction(size_t index) {
    if (!swipe_ || index >= swipe_->actions.size()) return;
    auto action = swipe_->actions[index];
    IndexPath row = swipe_->row;
    auto cell = swipe_->cell.lock();
    if (action.handler) action.handler(row);
    // A row the action deleted takes its buttons along as it fades; any other closes.
    if (!swipe_ || swipe_->cell.lock() != cell) return;
    // A cell that is no longer among the visible cells keeps its buttons.
    if (cell && visible_.itemOf(*cell)) endSwipe(true);
}

// Only an open row counts; a row still being dragged gives nullopt.
std::optional<IndexPath> TableView::rowShowingActions() const {
    if (swipe_ && swipe_->open) return swipe_->row;
    return std::nullopt;
}

void TableView::hideRowActions(bool animated) {
    endSwipe(animated);
}

// swipe_ is cleared before anything slides, so a new swipe can begin during the slide back. The
// local copy of the buttons keeps them alive until the completion removes them.
void TableView::endSwipe(bool animated) {
    if (!swipe_) return;
    auto cell = swipe_->cell.lock();
    auto buttons = swipe_->buttons;
    swipe_.reset();
    if (!cell) return;
    if (!animated) {
        performWithoutAnimation([&] { slideContent(*cell, 0); });
        if (buttons) buttons->removeFromSuperview();
        return;
    }
    animate(
        slideDuration, 0, allowUserInteraction | beginFromCurrentState, [&] { slideContent(*cell, 0); },
        [buttons](bool) {
            if (buttons) buttons->removeFromSuperview();
        });
}

} // namespace ui
