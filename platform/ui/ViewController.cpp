#include "ui/ViewController.h"

#include "ui/Screen.h"
#include "ui/View.h"

namespace ui {

ViewController::ViewController() = default;

ViewController::~ViewController() {
    if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
}

std::shared_ptr<View> ViewController::view() {
    if (!view_) {
        loadView();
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

Responder* ViewController::nextResponder() const {
    return view_ ? view_->superview() : nullptr;
}

} // namespace ui
