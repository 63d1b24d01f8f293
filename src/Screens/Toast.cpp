/*
 * Shows short messages in a rounded panel that springs in at the top centre of the key window,
 * stays three seconds and slides back up, with an error haptic for texts that read as failures.
 * show builds the panel, places it, animates it in and schedules hide; a tap or an upward swipe
 * hides it sooner. showOnMain moves the call to the main queue first, for callers on other
 * threads.
 */
#include "Screens/Toast.h"

#include "Screens/Utilities/ViewUtilities.h"
#include "Support/SystemUtils.h"

#include "foundation/DispatchQueue.h"
#include "foundation/TextCase.h"
#include "ui/Application.h"
#include "ui/GestureRecognizer.h"
#include "ui/HapticFeedback.h"
#include "ui/Label.h"
#include "ui/Window.h"

#include <algorithm>
#include <cctype>

namespace tessaly {

namespace {

constexpr double visibleSeconds = 3.0;
constexpr double showDuration = 0.4;
constexpr double showDamping = 0.8;
constexpr double hideDuration = 0.2;
constexpr double horizontalPadding = 24;
constexpr double verticalPadding = 12;
constexpr double topMargin = 8;
constexpr double sideMargin = 24;
constexpr double panelCornerRadius = 8;
const std::string errorWord = "error";
const std::string unableWord = "unable";
// Stands in for the system's blurred material: a light, mostly opaque fill.
const ui::Color materialColor = ui::Color::white(0.96, 0.92);

std::string trimmed(const std::string& text) {
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
    // The reverse search's base points just past the last non-space; a text of only spaces leaves
    // begin past end and gives an empty string.
    auto end = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    return begin < end ? std::string(begin, end) : std::string();
}

} // namespace

bool Toast::wantsHaptic(const std::string& text, std::optional<bool> haptic) {
    std::string lower = foundation::lowercased(text);
    bool mentionsError = lower.find(errorWord) != std::string::npos;
    bool mentionsUnable = lower.find(unableWord) != std::string::npos;
    // Matching is case-insensitive. An explicit choice overrides the "error" check, but "unable"
    // always asks for a haptic: "Unable to save" with haptic false still gets one.
    return haptic.value_or(mentionsError) || mentionsUnable;
}

void Toast::show(const std::string& text, std::optional<bool> haptic) {
    auto panel = std::make_shared<Toast::View>(text);
    if (auto window = ui::Application::shared().keyWindow()) {
        // Without a key window nothing is shown, though the haptic below can still fire.
        panel->show(*window);
        // The closure holds the panel, keeping it alive until it hides.
        delay(visibleSeconds, foundation::DispatchQueue::main(), [panel] { panel->hide(); });
    }
    if (wantsHaptic(text, haptic))
        ui::NotificationFeedbackGenerator().notificationOccurred(ui::NotificationFeedbackType::error);
}

void Toast::showOnMain(const std::string& text, std::optional<bool> haptic) {
    // The text is copied into the closure so it outlives the caller.
    foundation::DispatchQueue::main().async([text, haptic] { show(text, haptic); });
}

Toast::View::View(const std::string& text) : text_(trimmed(text)) {
    setBackgroundColor(materialColor);
    label_ = std::make_shared<ui::Label>();
    label_->setText(text_);
    // Zero lines lets long text wrap.
    label_->setNumberOfLines(0);
    label_->setFont(ui::Font::systemFont(15));
    label_->setUserInteractionEnabled(false);
    addSubview(label_);
    setCornerRadius(panelCornerRadius);
    setClipsToBounds(true);
}

// Centred below the top edge, as wide as its text needs but 24 points inside the sides.
void Toast::View::placeIn(const ui::Rect& area) {
    // A 400-point area leaves 400 - 48 - 48 = 304 points for the text.
    double maxTextWidth = std::max(0.0, area.width() - 2 * sideMargin - 2 * horizontalPadding);
    ui::Size natural = label_->sizeThatFits({0, 0});
    double textWidth = std::min(natural.width, maxTextWidth);
    double textHeight = label_->sizeThatFits({textWidth, 1e6}).height;
    // Text that fits on one line keeps its natural height; longer text takes the height wrapped at
    // the capped width.
    if (natural.width <= maxTextWidth) textHeight = natural.height;
    double width = textWidth + 2 * horizontalPadding;
    // The transform is reset first so the frame is set on the untransformed panel.
    setTransform(ui::AffineTransform::identity());
    setFrame({area.midX() - width / 2, area.minY() + topMargin, width, textHeight + 2 * verticalPadding});
    label_->setFrame({horizontalPadding, verticalPadding, textWidth, textHeight});
}

void Toast::View::show(ui::Window& window) {
    // Removing first keeps a second show from adding the panel twice.
    removeFromSuperview();
    window.addSubview(sharedView());
    attachHideGestures();
    placeIn(window.bounds());
    ui::View::performWithoutAnimation([&] {
        // The starting state is set without animation: moved up by its frame's y and fully
        // transparent.
        setTransform(ui::AffineTransform::translation(0, -frame().origin.y));
        setAlpha(0);
    });
    ui::View::animateSpring(showDuration, 0, showDamping, 0,
                            ui::allowUserInteraction | ui::beginFromCurrentState, [&] {
                                setTransform(ui::AffineTransform::identity());
                                setAlpha(1);
                            });
}

void Toast::View::hide() {
    auto self = sharedView();
    if (!self) return;
    ui::View::animate(
        hideDuration,
        [&] {
            setTransform(ui::AffineTransform::translation(0, -frame().origin.y));
            setAlpha(0);
        },
        [self](bool) { self->removeFromSuperview(); });
}

void Toast::View::attachHideGestures() {
    // Gestures are added once; repeated shows reuse them.
    if (!gestureRecognizers().empty()) return;
    auto hideSender = [](ui::GestureRecognizer& sender) {
        // The panel is found through the gesture's view rather than captured.
        if (auto* panel = dynamic_cast<Toast::View*>(sender.view())) panel->hide();
    };
    auto self = sharedView();
    addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(self, hideSender));
    addGestureRecognizer(swipeGestureRecognizer(self, hideSender, ui::SwipeDirection::up));
}

} // namespace tessaly
