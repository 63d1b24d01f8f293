#pragma once

#include "ui/AlertController.h"
#include "ui/Color.h"
#include "ui/GestureRecognizer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class View;
class ViewController;
} // namespace ui

namespace tessaly {

inline const std::string okActionTitle = "OK";

// An alert with the title, the message and one "OK" button, presented 0.05 s later on
// whatever controller is then on top (or on `presenter`).
void showAlert(const std::string& message, std::optional<std::string> title = std::nullopt,
               std::shared_ptr<ui::ViewController> presenter = nullptr);

// Presents `controller` animated on `presenter`, or on the top-most controller of the key
// window's root when none is given. Nothing happens when there is nowhere to present.
void present(std::shared_ptr<ui::ViewController> controller,
             std::shared_ptr<ui::ViewController> presenter = nullptr);

// An action sheet with the title: `action` first, then `cancel`, presented on the top-most
// controller. `anchor` (else that controller's view) is where a sheet would point from.
void showActionSheet(std::optional<std::string> title, std::shared_ptr<ui::View> anchor,
                     ui::AlertAction cancel, ui::AlertAction action);

// The controller on top: what `controller` presents, else the first controller owning a
// direct subview of its view, followed down; else `controller` itself. Null gives null.
std::shared_ptr<ui::ViewController> topViewController(std::shared_ptr<ui::ViewController> controller);
// The top of the key window's root view controller.
std::shared_ptr<ui::ViewController> topViewController();

// A swipe recognizer made with the target (held weakly) and action, then given the direction.
std::shared_ptr<ui::SwipeGestureRecognizer> swipeGestureRecognizer(const std::shared_ptr<const void>& target,
                                                                   ui::GestureRecognizer::Action action,
                                                                   ui::SwipeDirection direction);

// Rounds the view's corners and clips its content to them.
void setCornerRadius(ui::View& view, double radius);

// The colour with its brightness (HSB) multiplied by `factor`, hue, saturation and alpha kept.
ui::Color multipliedBrightness(const ui::Color& color, double factor);
// The colour with hue, saturation and brightness kept and the given alpha.
ui::Color withHSBAlpha(const ui::Color& color, double alpha);

} // namespace tessaly
