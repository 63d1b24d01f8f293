/*
 * Finds the view controller on top of the key window and presents alerts, action sheets or any
 * controller on it, and adjusts colours through hue, saturation and brightness. topViewController
 * follows presentations first and then controllers that own direct subviews; present, showAlert
 * and showActionSheet all resolve their presenter through it. The colour helpers convert RGB to
 * HSB, change only brightness or alpha, and convert back, clamping saturation and brightness to
 * 0…1 on the way out.
 */
#include "Screens/Utilities/ViewUtilities.h"

#include "Support/SystemUtils.h"

#include "ui/Application.h"
#include "ui/View.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// Seconds showAlert waits, on the main queue, before presenting.
constexpr double alertPresentationDelay = 0.05;

struct HSB {
    double hue = 0, saturation = 0, brightness = 0;
};

// Brightness is the largest channel and saturation the range over it. Example: (1, 0.5, 0) gives
// max 1, range 1, h = 0.5, hue 0.5/6 ≈ 0.083, saturation 1, brightness 1; a grey has range 0 and
// keeps hue 0.
HSB toHSB(const ui::Color& c) {
    double maxValue = std::max({c.red, c.green, c.blue});
    double minValue = std::min({c.red, c.green, c.blue});
    double range = maxValue - minValue;
    HSB hsb;
    hsb.brightness = maxValue;
    hsb.saturation = maxValue > 0 ? range / maxValue : 0;
    if (range > 0) {
        double h = maxValue == c.red     ? (c.green - c.blue) / range
                   : maxValue == c.green ? 2 + (c.blue - c.red) / range
                                         : 4 + (c.red - c.green) / range;
        // Adding 1 before fmod moves negative hues into 0…1: h = -1 (red largest, blue above
        // green) gives -1/6 + 1 ≈ 0.833.
        hsb.hue = std::fmod(h / 6 + 1, 1.0);
    }
    return hsb;
}

// Only brightness and saturation are clamped; hue is used as given.
ui::Color fromHSB(const HSB& hsb, double alpha) {
    double v = std::clamp(hsb.brightness, 0.0, 1.0), s = std::clamp(hsb.saturation, 0.0, 1.0);
    double h = hsb.hue * 6;
    // Hue 1.0 gives h = 6, sector 0 and f 0, the same colour as hue 0. Example: hue 0.083 gives h
    // 0.5, sector 0, f 0.5, so with v = s = 1 the result is (1, 0.5, 0), the colour toHSB started
    // from.
    int sector = int(std::floor(h)) % 6;
    double f = h - std::floor(h);
    double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (sector) {
    case 0:
        return {v, t, p, alpha};
    case 1:
        return {q, v, p, alpha};
    case 2:
        return {p, v, t, alpha};
    case 3:
        return {p, q, v, alpha};
    case 4:
        return {t, p, v, alpha};
    default:
        return {v, p, q, alpha};
    }
}

// Null when there is no key window, which makes every caller below present nothing.
std::shared_ptr<ui::ViewController> rootViewController() {
    auto window = ui::Application::shared().keyWindow();
    return window ? window->rootViewController() : nullptr;
}

} // namespace

// Recurses until a controller presents nothing and owns no child found among its view's subviews.
std::shared_ptr<ui::ViewController> topViewController(std::shared_ptr<ui::ViewController> controller) {
    if (!controller) return nullptr;
    // A presentation is followed before any child controller.
    if (auto presented = controller->presentedViewController()) return topViewController(presented);
    // Only a loaded view is searched; the first subview with a controller that yields a shared
    // pointer wins.
    if (controller->isViewLoaded()) {
        for (auto& subview : controller->view()->subviews())
            if (auto* owner = subview->viewController())
                if (auto shared = owner->sharedAs<ui::ViewController>()) return topViewController(shared);
    }
    return controller;
}

std::shared_ptr<ui::ViewController> topViewController() {
    return topViewController(rootViewController());
}

// The presenter is found when this runs, not when the caller decided to present.
void present(std::shared_ptr<ui::ViewController> controller, std::shared_ptr<ui::ViewController> presenter) {
    if (!presenter) presenter = topViewController();
    if (presenter) presenter->present(std::move(controller), true);
}

void showAlert(const std::string& message, std::optional<std::string> title,
               std::shared_ptr<ui::ViewController> presenter) {
    // The single OK action has no handler, so a tap only dismisses the alert.
    auto alert = ui::AlertController::make(std::move(title), message, ui::AlertControllerStyle::alert);
    alert->addAction({okActionTitle, ui::AlertActionStyle::defaultStyle, nullptr});
    // The presenter captured here may be null; the top controller is then looked up when the
    // delayed block runs.
    delay(alertPresentationDelay, foundation::DispatchQueue::main(),
          [alert, presenter] { present(alert, presenter); });
}

void showActionSheet(std::optional<std::string> title, std::shared_ptr<ui::View> anchor,
                     ui::AlertAction cancel, ui::AlertAction action) {
    auto sheet =
        ui::AlertController::make(std::move(title), std::nullopt, ui::AlertControllerStyle::actionSheet);
    // `action` is added before `cancel`.
    sheet->addAction(std::move(action));
    sheet->addAction(std::move(cancel));
    auto top = topViewController();
    // With no anchor given, the sheet points from the whole view of the top controller.
    if (!anchor && top) anchor = top->view();
    if (anchor) {
        sheet->sourceView = anchor;
        sheet->sourceRect = anchor->bounds();
    }
    // With no top controller the sheet is built but never shown.
    if (top) top->present(sheet, true);
}

std::shared_ptr<ui::SwipeGestureRecognizer> swipeGestureRecognizer(const std::shared_ptr<const void>& target,
                                                                   ui::GestureRecognizer::Action action,
                                                                   ui::SwipeDirection direction) {
    auto recognizer = std::make_shared<ui::SwipeGestureRecognizer>(target, std::move(action));
    recognizer->setDirection(direction);
    return recognizer;
}

void setCornerRadius(ui::View& view, double radius) {
    view.setCornerRadius(radius);
    // Clipping keeps subviews and content from drawing past the rounded corners.
    view.setClipsToBounds(true);
}

// The product is clamped in fromHSB: brightness 0.8 times 1.5 gives 1.2, shown as 1.0; factor 0
// gives black at the same alpha.
ui::Color multipliedBrightness(const ui::Color& color, double factor) {
    HSB hsb = toHSB(color);
    hsb.brightness *= factor;
    return fromHSB(hsb, color.alpha);
}

// Hue, saturation and brightness pass through unchanged; only alpha is replaced.
ui::Color withHSBAlpha(const ui::Color& color, double alpha) {
    return fromHSB(toHSB(color), alpha);
}

} // namespace tessaly
