/*
 * Side panel that lies hidden to the left of the keyboard with only its handle showing, and is
 * pulled, flung or tapped open through that handle. The constructor builds the handle, a
 * background and a strip reaching 400 points to the left, and two notifications re-place the
 * handle through updateLayout. The touch methods follow one active touch: touchesMoved moves the
 * frame's x once the finger has gone far enough sideways and keeps the dimming overlay's alpha in
 * step through addDarknessView, and touchesEnded picks open, close or peek. A touch that starts
 * within transferWindow of a key press, or while another touch of the event is on the keyboard or
 * a scrollbar, is also handed phase by phase to the view under the panel through handOn. open
 * enables the rows only after contentEnableDelay, while close disables them at once, both through
 * applyContentEnabled.
 */
#include "Screens/BaseMenuView.h"

#include "Keyboard/DraggingDisplayLinkHandler.h"
#include "Keyboard/KeyView.h"
#include "Keyboard/MainView.h"
#include "Keyboard/Scrollbar.h"
#include "Keyboard/TouchParams.h"
#include "Screens/DarknessView.h"
#include "Screens/OrientationNotifications.h"
#include "Screens/Utilities/ViewUtilities.h"
#include "Sound/Settings.h"
#include "Support/SystemUtils.h"

#include "foundation/DispatchQueue.h"
#include "ui/Application.h"
#include "ui/Control.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Time.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

const std::string handleImageName = "MenuHandle";
// The handle sits this share of its width inside the panel's right edge.
constexpr double handleOverlap = 0.07;
// When the handle's height is under 15% of a keyboard row (smallHandleShare), it sits at this
// share of the span that updateLayout gives it; otherwise it sits halfway.
constexpr double goldenShare = 0.618;
constexpr double smallHandleShare = 0.15;
// Used only when the notch is on the left: taken off the free height below the start point before
// notchStretch enlarges the result.
constexpr double notchClearance = 17;
constexpr double notchStretch = 1.1;
// Panels narrower than this share of their height put the handle at the label top when keys carry
// labels.
constexpr double narrowPanel = 0.45;
// The handle's centre stays at least this share of its height above the panel's bottom, so no more
// than a tenth of the handle hangs below.
constexpr double lowestHandleShare = 0.6;
// The handle answers a little beyond itself: 4 points to the sides, 20 above and below.
constexpr double handleReachX = 4, handleReachY = 20;
// Pulls past the open position are damped: touchesMoved halves each step and divides it by (x *
// 0.01 + 1), so at x = 100 a 10-point step moves the panel 2.5 points.
constexpr double stretchBeyondOpen = 0.01;
// Sideways travel from the touch's start needed before the panel moves; the larger figure applies
// when the touch is also going to the view under the panel.
constexpr double dragThreshold = 10, transferredDragThreshold = 20;
// The rows take touches while x is above this share of the width: with a width of 300, that means
// x above -60.
constexpr double contentEnabledShare = -0.2;
// A slow release with x above minus half the width (-150 for a width of 300) opens; lower, it
// closes.
constexpr double openShare = -0.5;
// An overlay alpha above this counts as fully dark, which rules out the tap-opens and peek cases
// in touchesEnded.
constexpr double fullOverlay = 0.99;
// A fling's direction comes from the last step when that step moved at least 2 points, and
// otherwise from the whole travel since the touch began.
constexpr double flingDirectionStep = 2;
constexpr double peekDamping = 0.8;
constexpr double backgroundExtension = 400;

const ui::AnimationOptions springOptions = ui::allowUserInteraction | ui::beginFromCurrentState;

} // namespace

// The image view always spans the whole button, so with the image kept to its right edge and not
// clipped, setHandleWidth slides the image in and out.
void MenuHandleButton::layoutSubviews() {
    PushableButton::layoutSubviews();
    imageView()->setFrame(bounds());
}

// The handle is added before the background and the extension, which therefore lie above it; it
// stays in sight because updateLayout puts it at the panel's right edge, almost all of it beyond
// the bounds.
BaseMenuView::BaseMenuView(ui::Rect frame) : ui::View(frame) {
    auto image = ui::Image::named(handleImageName);
    // With no image found, the handle starts with zero height.
    double imageHeight = image ? image->size().height : 0;
    dragView = std::make_shared<MenuHandleButton>(ui::Rect(0, 0, dragViewWidth, imageHeight));
    dragView->setImage(image);
    dragView->imageView()->setContentMode(ui::ContentMode::right);
    dragView->imageView()->setClipsToBounds(false);
    dragView->setBackgroundColor(ui::Color::clear());
    dragView->setAutoresizingMask(ui::flexibleRightMargin | ui::flexibleTopMargin);
    dragView->passTouchesThrough = true;
    // Placed before it joins the panel; this does nothing until the keyboard's main view exists,
    // and the notifications below place it again later.
    updateLayout();
    addSubview(dragView);

    auto background = std::make_shared<ui::View>(bounds());
    background->setAutoresizingMask(ui::flexibleWidth | ui::flexibleHeight);
    background->setBackgroundColor(ui::Color::systemBackground());
    addSubview(background);
    setBackgroundColor(ui::Color::systemBackground());
    // Covers the gap when the panel is pulled beyond its open position.
    auto extension =
        std::make_shared<ui::View>(ui::Rect(-backgroundExtension, 0, backgroundExtension, frame.height()));
    extension->setAutoresizingMask(ui::flexibleHeight | ui::flexibleRightMargin);
    extension->setBackgroundColor(ui::Color::systemBackground());
    addSubview(extension);

    auto& center = foundation::NotificationCenter::defaultCenter();
    // Both notifications re-place the handle; the tokens are kept so the destructor can unregister
    // the callbacks that capture this.
    for (const auto* name : {&mainViewChangedNotification, &didChangeStatusBarOrientationNotification})
        observers_.push_back(center.addObserver(*name, nullptr, [this](const auto&) { updateLayout(); }));
}

BaseMenuView::~BaseMenuView() {
    for (auto token : observers_)
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

// Works out e, the height of the handle's centre below the panel's top, from the panel height H,
// the handle height A, the height R of one keyboard row, and the keys' B and T heights. Example
// with no labels: H = 400 and a main view 400 high with 2 rows give R = 200; A = 60 gives A/R =
// 0.3, so f = 0.5. With B = 120, e = 200 + 120 + 0.5 * 80 = 360, which is under the cap 400 - 36 =
// 364, so the handle's top lands at 330.
void BaseMenuView::updateLayout() {
    auto mainView = MainView::shared();
    if (!mainView) return;
    double H = frame().height(), W = frame().width();
    double A =
        dragView->currentImage() ? dragView->currentImage()->size().height : dragView->bounds().height();
    // At least one row, so a zero or negative row count cannot divide by zero.
    double R = mainView->bounds().height() / double(std::max(1LL, Settings::numberOfRows()));
    double B = KeyView::blackKeyHeight, T = KeyView::labelTop;
    double f = A / R < smallHandleShare ? goldenShare : 0.5;
    double e = 0;
    bool notchOnTheLeft =
        Settings::isNotchedPhone() && Settings::isLandscape() &&
        ui::Application::shared().statusBarOrientation() == ui::InterfaceOrientation::landscapeRight;
    if (notchOnTheLeft) {
        // Halfway between the panel's middle and half the side inset; the handle goes part of the
        // way from there toward the bottom, less the clearance.
        double m = 0.5 * H + 0.5 * Settings::sideInset();
        e = m + f * (H - m - notchClearance) * notchStretch;
    } else {
        if (Settings::keyLabelType() == KeyLabelType::none) {
            // No labels: the handle goes f of the way from the black keys' lower end (H - R + B)
            // to the row's bottom.
            e = H - R + B + f * (R - B);
        } else {
            // Narrow panels put the handle's centre at the label top. If that leaves less than the
            // handle's height below it, or if the panel is wide, the handle goes f of the way from
            // the black keys' end to the label top instead.
            if (W / H < narrowPanel) e = H - R + T;
            if (W / H >= narrowPanel || e > H - A) e = H - R + B + f * (T - B);
        }
        e = std::min(e, H - lowestHandleShare * A);
    }
    ui::Rect handle = dragView->frame();
    // The x uses dragViewWidth, not the current width: 26 * 0.07 rounds to 2, so the handle starts
    // 2 points inside the right edge and hangs out to the right.
    dragView->setFrame({W - std::round(dragViewWidth * handleOverlap), std::round(e - A / 2), handle.width(),
                        handle.height()});
}

// Returns 0 when there is no superview or no overlay in it.
double BaseMenuView::overlayAlpha() const {
    auto overlay = superview() ? darknessView(*superview()) : nullptr;
    return overlay ? overlay->alpha() : 0;
}

// Does nothing without a superview. The overlay's tap and leftward swipe close the panel through a
// weak pointer, so the overlay's recognizers do not keep the panel alive.
void BaseMenuView::addDarknessView() {
    auto* holder = superview();
    if (!holder) return;
    auto overlay = darknessView(*holder);
    if (!overlay) {
        overlay = makeDarknessView(*holder);
        overlay->setAlpha(0);
        holder->insertSubviewBelow(overlay, this);
        auto self = sharedAs<BaseMenuView>();
        std::weak_ptr<BaseMenuView> weak = self;
        auto action = [weak](ui::GestureRecognizer&) {
            if (auto panel = weak.lock()) panel->didTapOnDarkness();
        };
        overlay->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(self, action));
        overlay->addGestureRecognizer(swipeGestureRecognizer(self, action, ui::SwipeDirection::left));
    }
    double width = bounds().width();
    // Alpha follows the position: x = -width gives 0, x = 0 gives 1, and x = -150 on a 300-wide
    // panel gives 0.5; a panel pulled past open gives more than 1.
    overlay->setAlpha((width + frame().origin.x) / width);
}

void BaseMenuView::setX(double x) {
    ui::Rect f = frame();
    setFrame({x, f.origin.y, f.width(), f.height()});
}

// The origin stays, so the handle grows or shrinks on its right side.
void BaseMenuView::setHandleWidth(double width) {
    ui::Rect f = dragView->frame();
    dragView->setFrame({f.origin.x, f.origin.y, width, f.height()});
}

// Only direct subviews that are controls change; controls nested deeper keep their state.
void BaseMenuView::applyContentEnabled() {
    for (auto& view : subviews())
        if (dynamic_cast<ui::Control*>(view.get())) view->setUserInteractionEnabled(isContentEnabled);
}

// A panel already fully open (x = 0) is left alone. The overlay fades in only if one exists; this
// method does not create it.
void BaseMenuView::open() {
    if (frame().origin.x == 0) return;
    if (auto overlay = superview() ? darknessView(*superview()) : nullptr)
        ui::View::animate(darknessFadeDuration, 0, springOptions, [&] { overlay->setAlpha(1); });
    ui::View::animateSpring(springDuration, 0, 1, 1, springOptions, [this] {
        setX(0);
        setHandleWidth(0);
        // When open, the handle is narrowed to nothing and hidden; close restores both.
        dragView->setAlpha(0);
    });
    // The rows come alive shortly after the opening starts, unless the panel was shut meanwhile.
    std::weak_ptr<BaseMenuView> weak = sharedAs<BaseMenuView>();
    delay(contentEnableDelay, foundation::DispatchQueue::main(), [weak] {
        auto self = weak.lock();
        // Skipped when the panel is gone, or when it has moved from fully open before the delay
        // ran out.
        if (!self || self->frame().origin.x != 0) return;
        self->isContentEnabled = true;
        self->applyContentEnabled();
    });
}

void BaseMenuView::close(bool animated) {
    // A row that shuts the panel ends the panel's part in the touch on it: the lift of that touch,
    // handed on by the row, must not open the panel again.
    resetTouch();
    // The touch is reset even when the panel is already shut; only after that does the method
    // stop.
    if (frame().origin.x == closedX()) return;
    // The rows stop taking touches at once, not when the slide ends.
    isContentEnabled = false;
    applyContentEnabled();
    ui::View::animateSpring(springDuration, 0, 1, 1, springOptions, [this] {
        setX(closedX());
        setHandleWidth(dragViewWidth);
        dragView->setAlpha(1);
    });
    // Without animation, the overlay keeps its alpha and its place in the superview.
    if (animated && superview())
        fadeOutDarknessView(darknessView(*superview()), OverlayRemoval::whenUninterrupted);
}

// Springs the handle out to peekHandleWidth and, when that ends, back to dragViewWidth; the weak
// pointer lets a panel freed in the meantime skip the second spring.
void BaseMenuView::peek() {
    std::weak_ptr<BaseMenuView> weak = sharedAs<BaseMenuView>();
    ui::View::animateSpring(
        springDuration, 0, peekDamping, 1, springOptions, [this] { setHandleWidth(peekHandleWidth); },
        [weak](bool) {
            auto self = weak.lock();
            if (!self) return;
            ui::View::animateSpring(springDuration, 0, peekDamping, 1, springOptions,
                                    [&] { self->setHandleWidth(self->dragViewWidth); });
        });
}

void BaseMenuView::didTapOnDarkness() {
    close(true);
}

// Besides the panel's frame, the handle's bounds count too, grown by handleReachX and handleReachY
// and converted into the panel's coordinates, so touches on the handle outside the panel still
// reach it.
bool BaseMenuView::pointInside(ui::Point p, const ui::Event*) const {
    if (frame().contains(p)) return true;
    ui::Rect handleArea = dragView->bounds().insetBy(-handleReachX, -handleReachY);
    return dragView->convertRect(handleArea, this).contains(p);
}

void BaseMenuView::handOn(const std::shared_ptr<ui::Touch>& touch, const ui::TouchSet& touches,
                          ui::Event* event, Handover phase) {
    auto* holder = superview();
    if (!holder || !touch) return;
    // The point in the panel's own coordinates, tested as it is in the superview's.
    ui::Point p = touch->location(this);
    // Turning off the panel's interaction while hit-testing keeps the panel and its subviews out
    // of the result; it is turned back on before the phase is sent.
    setUserInteractionEnabled(false);
    auto found = holder->hitTest(p, event);
    setUserInteractionEnabled(true);
    // The found view gets the whole touch set and the event, not only the one touch.
    if (found) ((*found).*phase)(touches, event);
}

void BaseMenuView::resetTouch() {
    activeTouch = nullptr;
    isDragging = false;
}

// An empty set changes nothing. The first touch in the set becomes the active one.
void BaseMenuView::touchesBegan(const ui::TouchSet& touches, ui::Event* event) {
    if (touches.empty()) return;
    // A strong reference keeps the panel alive until the method returns.
    auto self = sharedView();
    // Within transferWindow of the last key press, the touch also goes to the view under the
    // panel.
    transferTouchToSuperview = ui::absoluteTime() - KeyView::lastPressTime < transferWindow;
    activeTouch = touches.front();
    if (event)
        for (auto& touch : event->allTouches()) {
            auto view = touch->view();
            if (!view) continue;
            bool onKeyboard = dynamic_cast<MainView*>(view.get()) != nullptr;
            bool onScrollbar = view->superview() && dynamic_cast<Scrollbar*>(view->superview()) != nullptr;
            // A touch already on the keyboard or on a scrollbar part leaves the panel with no
            // active touch, so the panel will not move, and the phases go to the view under it.
            if (onKeyboard || onScrollbar) {
                activeTouch = nullptr;
                transferTouchToSuperview = true;
            }
        }
    if (transferTouchToSuperview) handOn(touches.front(), touches, event, &ui::View::touchesBegan);
    DraggingDisplayLinkHandler::wake();
}

void BaseMenuView::touchesMoved(const ui::TouchSet& touches, ui::Event* event) {
    // Nothing moves without an active touch, so in the handed-on case set up in touchesBegan the
    // panel never drags.
    if (!activeTouch) return;
    auto self = sharedView();
    auto record = params(*activeTouch);
    double width = bounds().width();
    double threshold = transferTouchToSuperview ? transferredDragThreshold : dragThreshold;
    // Example: a handed-on touch needs more than 20 points of sideways travel, at its farthest,
    // before the panel moves; from then on each move follows the last step, not the total travel.
    if (std::abs(record->farthestDeltaFromTouchBegin.x) > threshold) {
        double x = frame().origin.x;
        double dx = record->deltaFromPreviousPoint.x;
        if (x > 0) dx = dx * 0.5 / (x * stretchBeyondOpen + 1);
        setX(x + dx);
        if (!isDragging) {
            // On the first step of a drag, the view under the panel gets touchesCancelled;
            // didStartDragging runs once per touch.
            if (transferTouchToSuperview) handOn(activeTouch, touches, event, &ui::View::touchesCancelled);
            isDragging = true;
            didStartDragging();
        }
        addDarknessView();
    }
    // Recomputed from the current x on every move, even before the threshold is passed.
    isContentEnabled = frame().origin.x > contentEnabledShare * width;
    applyContentEnabled();
    DraggingDisplayLinkHandler::wake();
}

void BaseMenuView::touchesEnded(const ui::TouchSet& touches, ui::Event* event) {
    auto self = sharedView();
    double width = bounds().width();
    // Only the active touch decides; the others in the set are skipped.
    for (auto& touch : touches) {
        if (!isActive(touch)) continue;
        auto record = params(*touch);
        double x = frame().origin.x;
        // A fast release counts as a fling unless the panel already rests fully open or fully
        // shut.
        if (record->speed > flingSpeed && x != 0 && x != closedX()) {
            double direction = std::abs(record->deltaFromPreviousPoint.x) >= flingDirectionStep
                                   ? record->deltaFromPreviousPoint.x
                                   : record->deltaFromTouchBegin.x;
            if (direction > 0)
                open();
            else
                close(true);
        } else {
            double a = overlayAlpha();
            double sincePress = ui::absoluteTime() - KeyView::lastPressTime;
            // A slow release more than two seconds after the last key press, with the overlay not
            // yet fully dark, opens the panel: this is a tap on the handle. Example on a 300-wide
            // panel at x = -100, one second after a press: it is not a tap, but -100 > -150, so
            // the panel opens.
            if (a <= fullOverlay && sincePress > tapOpensAfter) {
                addDarknessView();
                open();
            } else if (x > openShare * width) {
                open();
            } else {
                close(true);
                // A closing release that does not come right after a key press makes the handle
                // peek.
                if (a <= fullOverlay && sincePress > peekAfter) peek();
            }
        }
        // The touch is cleared after it is handled, whichever way the decision went.
        resetTouch();
    }
    // The lift goes on to the view under the panel whenever the touch began handed on.
    if (transferTouchToSuperview && !touches.empty())
        handOn(touches.front(), touches, event, &ui::View::touchesEnded);
}

void BaseMenuView::touchesCancelled(const ui::TouchSet& touches, ui::Event* event) {
    auto self = sharedView();
    for (auto& touch : touches) {
        if (!isActive(touch)) continue;
        // A cancelled active touch always shuts the panel, wherever it was.
        close(true);
        resetTouch();
    }
    if (transferTouchToSuperview && !touches.empty())
        handOn(touches.front(), touches, event, &ui::View::touchesCancelled);
}

} // namespace tessaly
