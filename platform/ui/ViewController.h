#pragma once

#include "ui/Responder.h"

#include <memory>

namespace ui {

class View;

// Owns one view tree and hears about its life: loading and layout.
class ViewController : public Responder {
public:
    ViewController();
    ~ViewController() override;

    // Loads the view on first use (loadView, then viewDidLoad).
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> view);

    // Makes the view; the default is a plain view of the screen's size.
    virtual void loadView();
    virtual void viewDidLoad() {}
    // Around each layout pass of the view (which follows every change of its bounds size).
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}

    // The view's superview.
    Responder* nextResponder() const override;

private:
    std::shared_ptr<View> view_;
};

} // namespace ui
