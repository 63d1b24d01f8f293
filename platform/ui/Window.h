#pragma once

#include "ui/View.h"

#include <memory>

namespace ui {

class ViewController;

// The root of a view tree shown by a back-end. Touches are delivered in its coordinates.
class Window : public View {
public:
    explicit Window(Rect frame = {});
    ~Window() override;

    std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
    // The controller's view fills the window and follows its size.
    void setRootViewController(std::shared_ptr<ViewController> controller);
    // Registers the window with the application as the one that receives input and is drawn.
    void makeKeyAndVisible();

    Responder* windowNextResponder() const;

private:
    std::shared_ptr<ViewController> rootViewController_;
};

} // namespace ui
