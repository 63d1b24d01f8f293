/*
 * Builds and drives a modal alert or sheet: make sets text and style, addAction and addTextField
 * gather content, and loadView then builds the cover, the panel, the labels, the fields and one
 * button per action in action order, so buttons_[i] belongs to actions_[i]. viewWillLayoutSubviews
 * stacks labels and fields, then buttons. Button taps, Escape, Return and taps on a sheet's cover
 * all lead to chooseAction, which acts only once, dismisses the controller and then runs the
 * handler.
 */
#include "ui/AlertController.h"

#include "ui/Appearance.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Press.h"
#include "ui/TextField.h"
#include "ui/Touch.h"

#include <algorithm>

namespace ui {

namespace {

// An alert is always 270 wide; a sheet takes the screen width less two gaps, capped at 400.
constexpr double alertWidth = 270;
constexpr double sheetMaxWidth = 400;
constexpr double margin = 16;
constexpr double buttonHeight = 44;
constexpr double textFieldHeight = 30;
constexpr double gap = 8;
const Color coverColor = Color::black().withAlpha(0.4);
const Color panelColor = Color::white(0.97);

std::shared_ptr<Label> makeLabel(const std::string& text, const Font& font) {
    auto label = std::make_shared<Label>();
    label->setText(text);
    label->setFont(font);
    label->setTextAlignment(TextAlignment::center);
    // Passes a line count of 0 on to the label.
    label->setNumberOfLines(0);
    return label;
}

} // namespace

std::shared_ptr<AlertController> AlertController::make(std::optional<std::string> title,
                                                       std::optional<std::string> message,
                                                       AlertControllerStyle style) {
    // The constructor is private, so make_shared cannot reach it and plain new is used.
    std::shared_ptr<AlertController> controller(new AlertController());
    controller->title_ = std::move(title);
    controller->message_ = std::move(message);
    controller->style_ = style;
    return controller;
}

void AlertController::addAction(AlertAction action) {
    actions_.push_back(std::move(action));
}

void AlertController::addTextField(const std::function<void(TextField&)>& configure) {
    // Only alerts take fields; on a sheet, configure is never called.
    if (style_ != AlertControllerStyle::alert) return;
    auto field = std::make_shared<TextField>();
    if (configure) configure(*field);
    textFields_.push_back(std::move(field));
}

std::shared_ptr<Button> AlertController::buttonForAction(size_t index) const {
    // Null before loadView has run or for an index past the buttons.
    return index < buttons_.size() ? buttons_[index] : nullptr;
}

std::optional<size_t> AlertController::cancelActionIndex() const {
    // When several actions are cancel actions, the first one counts.
    for (size_t i = 0; i < actions_.size(); ++i)
        if (actions_[i].style == AlertActionStyle::cancel) return i;
    return std::nullopt;
}

void AlertController::chooseAction(size_t index) {
    // chosen_ turns a second choice (a key and a tap together, or a double tap) into a no-op; an
    // out-of-range index is ignored.
    if (chosen_ || index >= actions_.size()) return;
    chosen_ = true;
    // The handler gets this local copy of the action.
    AlertAction action = actions_[index];
    // Focus is dropped when the controller or any of its fields holds it, so later keys stop
    // coming here.
    if (isFirstResponder() ||
        std::any_of(textFields_.begin(), textFields_.end(), [](auto& f) { return f->isFirstResponder(); }))
        Application::shared().setFirstResponder({});
    // Keeps itself alive until the handler has run: the presenter lets go of it here.
    auto self = sharedAs<AlertController>();
    dismiss(true);
    if (action.handler) action.handler(action);
}

void AlertController::loadView() {
    auto root = std::make_shared<View>();
    root->setBackgroundColor(coverColor);
    panel_ = std::make_shared<View>();
    panel_->setBackgroundColor(panelColor);
    panel_->setCornerRadius(13);
    panel_->setClipsToBounds(true);
    root->addSubview(panel_);
    // An absent or empty title or message adds no label.
    if (title_ && !title_->empty()) panel_->addSubview(makeLabel(*title_, Font::boldSystemFont(17)));
    if (message_ && !message_->empty()) panel_->addSubview(makeLabel(*message_, Font::systemFont(13)));
    for (auto& field : textFields_)
        panel_->addSubview(field);
    // Cleared so that a repeated loadView doesn't leave stale buttons behind.
    buttons_.clear();
    for (size_t i = 0; i < actions_.size(); ++i) {
        auto button = std::make_shared<Button>();
        button->setTitle(actions_[i].title);
        button->setTitleColor(actions_[i].style == AlertActionStyle::destructive ? Color::systemRed()
                                                                                 : Appearance::tintColor());
        if (actions_[i].style == AlertActionStyle::cancel)
            button->titleLabel()->setFont(Font::boldSystemFont(17));
        // The index i ties the button to its action.
        button->addAction([this, i](Control&, Event*) { chooseAction(i); }, touchUpInside);
        buttons_.push_back(button);
        if (style_ == AlertControllerStyle::actionSheet && actions_[i].style == AlertActionStyle::cancel) {
            // A sheet's cancel button stands on its own below the panel.
            button->setBackgroundColor(panelColor);
            button->setCornerRadius(13);
            root->addSubview(button);
        } else {
            panel_->addSubview(button);
        }
    }
    setView(root);
}

void AlertController::viewDidAppear(bool) {
    // The first field takes focus if it accepts it; otherwise the controller does, so Escape and
    // Return still arrive.
    if (!textFields_.empty() && textFields_.front()->becomeFirstResponder())
        textFields_.front()->setNeedsLayout();
    else
        becomeFirstResponder();
}

void AlertController::pressesBegan(const PressSet& presses, Event*) {
    for (auto& press : presses) {
        if (press.keyCode == escapeKeyCode) {
            // Escape with no cancel action does nothing.
            if (auto cancel = cancelActionIndex()) chooseAction(*cancel);
        } else if ((press.keyCode == returnKeyCode || press.keyCode == keypadEnterKeyCode) &&
                   style_ == AlertControllerStyle::alert) {
            // Return picks the first default-style action; cancel and destructive actions are
            // passed over, and sheets ignore Return.
            for (size_t i = 0; i < actions_.size(); ++i)
                if (actions_[i].style == AlertActionStyle::defaultStyle) {
                    chooseAction(i);
                    break;
                }
        }
    }
}

void AlertController::touchesEnded(const TouchSet& touches, Event*) {
    // Only sheets close on a tap outside; taps on an alert's cover are ignored.
    if (style_ != AlertControllerStyle::actionSheet || !panel_) return;
    for (auto& touch : touches)
        if (touch->view() == view() && !panel_->frame().contains(touch->location(view().get()))) {
            if (auto cancel = cancelActionIndex()) chooseAction(*cancel);
            return;
        }
}

// The panel's content top to bottom: labels and fields stacked, then the buttons. An alert
// with two actions puts them side by side; a sheet shows its cancel action on its own below.
void AlertController::viewWillLayoutSubviews() {
    if (!panel_) return;
    Size size = view()->bounds().size;
    bool sheet = style_ == AlertControllerStyle::actionSheet;
    // On a 320-wide screen a sheet is min(304, 400) = 304 wide, which leaves 272 inside the
    // margins.
    double width = sheet ? std::min(size.width - 2 * gap, sheetMaxWidth) : alertWidth;
    double inner = width - 2 * margin;
    double y = margin;
    for (auto& sub : panel_->subviews()) {
        if (auto label = std::dynamic_pointer_cast<Label>(sub)) {
            // The huge height bound lets the label take as many lines as its text needs.
            double h = label->sizeThatFits({inner, 1e6}).height;
            label->setFrame({margin, y, inner, h});
            y += h + gap;
        } else if (std::dynamic_pointer_cast<TextField>(sub)) {
            sub->setFrame({margin, y, inner, textFieldHeight});
            y += textFieldHeight + gap;
        }
    }
    // One more gap separates the text from the buttons.
    y += gap;
    auto cancel = cancelActionIndex();
    // Only an alert with exactly two buttons puts them in one row.
    bool sideBySide = !sheet && buttons_.size() == 2;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        // A sheet's cancel button is placed below the panel later.
        if (sheet && cancel == i) continue;
        if (sideBySide) {
            // For a 270-wide alert, the buttons sit at x 0 and 135, each 135 wide.
            buttons_[i]->setFrame({double(i) * width / 2, y, width / 2, buttonHeight});
        } else {
            buttons_[i]->setFrame({0, y, width, buttonHeight});
            y += buttonHeight;
        }
    }
    // The side-by-side row adds its height only once.
    if (sideBySide) y += buttonHeight;
    double panelHeight = y;
    double bottom = size.height - gap;
    if (sheet) {
        // On a 600-high screen with a 200-high panel and a cancel button, bottom is 592, the
        // cancel button sits at 548 and the panel at 592 − 52 − 200 = 340.
        double cancelSpace = cancel ? buttonHeight + gap : 0;
        panel_->setFrame({(size.width - width) / 2, bottom - cancelSpace - panelHeight, width, panelHeight});
        if (cancel)
            buttons_[*cancel]->setFrame(
                {(size.width - width) / 2, bottom - buttonHeight, width, buttonHeight});
    } else {
        // An alert is centred both ways.
        panel_->setFrame({(size.width - width) / 2, (size.height - panelHeight) / 2, width, panelHeight});
    }
}

} // namespace ui
