/*
 * Window makes a root controller's view its full-size, autoresizing child and registers itself
 * with the application as the key window; its own responder chain ends at the application.
 */
#include "ui/Window.h"

#include "ui/Application.h"
#include "ui/ViewController.h"

namespace ui {

Window::Window(Rect frame) : View(frame) {}

Window::~Window() = default;

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    // The old root view is removed only if it was loaded, so replacing a controller never forces
    // its view to load.
    if (rootViewController_ && rootViewController_->isViewLoaded())
        rootViewController_->view()->removeFromSuperview();
    rootViewController_ = std::move(controller);
    if (!rootViewController_) return;
    auto view = rootViewController_->view();
    view->setFrame(bounds());
    view->setAutoresizingMask(flexibleWidth | flexibleHeight);
    addSubview(view);
}

void Window::makeKeyAndVisible() {
    setHidden(false);
    Application::shared().setKeyWindow(std::static_pointer_cast<Window>(sharedView()));
}

Responder* Window::windowNextResponder() const {
    return &Application::shared();
}

} // namespace ui
