/*
 * Implements lazy view loading, the link between a controller and its root view, and modal
 * presentation, which adds the presented controller's view on top of the presenter's window or
 * view. view() runs loadView and then viewDidLoad only while no view is set, and setView keeps the
 * view's viewController_ back-pointer naming its owner. present and dismiss set and clear
 * presented_ and presenting_ together, and when animated they fade alpha over 0.2 seconds.
 */
#include "ui/ViewController.h"

#include "ui/Screen.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace ui {

ViewController::ViewController() = default;

ViewController::~ViewController() {
    // Clears the view's back-pointer only if it still names this controller, because another
    // controller may have taken the view through setView.
    if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
}

std::shared_ptr<View> ViewController::view() {
    if (!view_) {
        loadView();
        // A loadView override that leaves no view still gets a plain screen-sized one before
        // viewDidLoad runs.
        if (!view_) setView(std::make_shared<View>(Screen::main().bounds()));
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
    if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
    view_ = std::move(view);
    if (view_) view_->viewController_ = this;
}

void ViewController::loadView() {
    setView(std::make_shared<View>(Screen::main().bounds()));
}

namespace {
constexpr double presentationFadeDuration = 0.2;
}

bool ViewController::present(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion) {
    // Refuses a null controller, a second presentation while one is shown, and a controller that
    // some presenter already shows.
    if (!controller || presented_ || controller->presenting_) return false;
    auto host = view();
    // Covers the whole window when the host is in one; otherwise it covers only the host view.
    View* container = host->window() ? static_cast<View*>(host->window()) : host.get();
    presented_ = controller;
    controller->presenting_ = this;
    auto shown = controller->view();
    shown->setFrame(container->bounds());
    shown->setAutoresizingMask(flexibleWidth | flexibleHeight);
    container->addSubview(shown);
    auto appeared = [controller, animated, completion] {
        controller->viewDidAppear(animated);
        if (completion) completion();
    };
    if (!animated) {
        appeared();
        return true;
    }
    // Sets alpha 0 outside any enclosing animation block, so the fade starts from transparent
    // instead of animating down to it.
    View::performWithoutAnimation([&] { shown->setAlpha(0); });
    View::animate(
        presentationFadeDuration, [&] { shown->setAlpha(1); }, [appeared](bool) { appeared(); });
    return true;
}

void ViewController::dismiss(bool animated, std::function<void()> completion) {
    if (!presented_) {
        // With nothing presented, the call is passed to the presenter, so a presented controller
        // can dismiss itself.
        if (presenting_) presenting_->dismiss(animated, std::move(completion));
        return;
    }
    // Both links are cleared before any fade, so a new presentation may start at once.
    auto gone = presented_;
    presented_ = nullptr;
    gone->presenting_ = nullptr;
    auto shown = gone->view();
    if (!animated) {
        shown->removeFromSuperview();
        if (completion) completion();
        return;
    }
    // Gone at once for input and for the next presentation; only the picture fades.
    shown->setUserInteractionEnabled(false);
    View::animate(
        presentationFadeDuration, [&] { shown->setAlpha(0); },
        [gone, shown, completion](bool) {
            // Presented again meanwhile: it stays.
            if (!gone->presenting_) shown->removeFromSuperview();
            // Restores alpha and interaction so the view is usable if it is shown again.
            shown->setAlpha(1);
            shown->setUserInteractionEnabled(true);
            if (completion) completion();
        });
}

Responder* ViewController::nextResponder() const {
    return view_ ? view_->superview() : nullptr;
}

} // namespace ui
