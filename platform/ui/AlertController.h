#pragma once

#include "ui/Geometry.h"
#include "ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class Button;
class TextField;

enum class AlertControllerStyle { alert, actionSheet };
enum class AlertActionStyle { defaultStyle, cancel, destructive };

struct AlertAction {
    std::string title;
    AlertActionStyle style = AlertActionStyle::defaultStyle;
    std::function<void(const AlertAction&)> handler;
};

// An alert or action sheet drawn in the window: a dimmed cover over everything, a panel with
// the title, the message, the text fields and one button per action. It is modal: while it
// is shown it takes every touch and every key. Return chooses the first default-style action
// of an alert, Escape the cancel action; a tap on the cover outside a sheet cancels it.
// Choosing an action dismisses the controller, then runs the action's handler.
class AlertController : public ViewController {
public:
    static std::shared_ptr<AlertController>
    make(std::optional<std::string> title, std::optional<std::string> message, AlertControllerStyle style);

    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& message() const { return message_; }
    AlertControllerStyle preferredStyle() const { return style_; }

    void addAction(AlertAction action);
    const std::vector<AlertAction>& actions() const { return actions_; }
    // Adds a text field (alerts only) and lets `configure` set it up.
    void addTextField(const std::function<void(TextField&)>& configure);
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return textFields_; }

    // Where a sheet would point from on a large screen; kept for callers that set it.
    std::weak_ptr<View> sourceView;
    Rect sourceRect;

    // The button of the action at `index`, once the view is loaded.
    std::shared_ptr<Button> buttonForAction(size_t index) const;
    // Chooses an action as a tap on its button would.
    void chooseAction(size_t index);

    void loadView() override;
    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    bool canBecomeFirstResponder() const override { return true; }
    void pressesBegan(const PressSet& presses, Event* event) override;
    void pressesEnded(const PressSet& presses, Event* event) override {}
    void touchesBegan(const TouchSet& touches, Event* event) override {}
    void touchesMoved(const TouchSet& touches, Event* event) override {}
    void touchesEnded(const TouchSet& touches, Event* event) override;
    void touchesCancelled(const TouchSet& touches, Event* event) override {}

private:
    AlertController() = default;
    std::optional<size_t> cancelActionIndex() const;

    std::optional<std::string> title_;
    std::optional<std::string> message_;
    AlertControllerStyle style_ = AlertControllerStyle::alert;
    std::vector<AlertAction> actions_;
    std::vector<std::shared_ptr<TextField>> textFields_;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::shared_ptr<View> panel_;
    bool chosen_ = false;
};

} // namespace ui
