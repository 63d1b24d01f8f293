#pragma once

#include "ui/Responder.h"

#include <functional>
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

    // Modal presentation: the presented controller's view covers the presenter's window (or,
    // outside a window, the presenter's view) until it is dismissed. A controller presents one
    // controller at a time; presenting while one is shown does nothing and returns false.
    bool present(std::shared_ptr<ViewController> controller, bool animated,
                 std::function<void()> completion = nullptr);
    // Dismisses what this controller presents, or, when it presents nothing, itself.
    void dismiss(bool animated, std::function<void()> completion = nullptr);
    const std::shared_ptr<ViewController>& presentedViewController() const { return presented_; }
    ViewController* presentingViewController() const { return presenting_; }
    // Called once the presented view is on screen (after its fade-in, when animated).
    virtual void viewDidAppear(bool animated) {}

    // Tells the system that the screen edges whose gestures the controller defers may have
    // changed. A desktop window has no system edge gestures, so nothing is asked.
    void setNeedsUpdateOfScreenEdgesDeferringSystemGestures() {}

    // The view's superview.
    Responder* nextResponder() const override;

private:
    std::shared_ptr<View> view_;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
};

} // namespace ui
