#pragma once

#include "Screens/MainViewController.h"

#include "ui/Button.h"
#include "ui/View.h"

#include <memory>
#include <string>
#include <utility>

namespace ui {
class Label;
}

namespace tessaly {

class BackGestureRecognizer;
class SeparatorView;

// The base of the full-screen pages (settings, instrument chooser, recordings): shown over the
// keyboard screen, it slides in from the left over the dimming overlay, carries a header with a
// "Back" button, its centred title and a hairline, and leaves by that button or by a back swipe
// from either screen edge.
//
// A page class derives from it with a constructor taking the frame first (then its own
// arguments, passed through show) and the title; what needs the page's own shared_ptr (delegates
// and targets held weakly) goes in an override of setUp.
class MenuScreenView : public ui::View {
public:
    static constexpr double slideDuration = 0.5;
    static constexpr double slideInVelocity = 0.4;
    static constexpr double hideShare = -0.3;        // of the width: a slower release hides beyond it
    static constexpr double backFlingVelocity = 350; // points per second
    inline static const std::string backTitle = "Back";
    inline static const std::string defaultTitle = "Menu";

    explicit MenuScreenView(ui::Rect frame, std::string title = defaultTitle);

    // Makes a page of class Page over the current controller's view, with its view's bounds as
    // frame and `args` after it, sets it up and slides it in. Null while there is no controller.
    template <class Page = MenuScreenView, class... Args> static std::shared_ptr<Page> show(Args&&... args) {
        auto host = hostView();
        if (!host) return nullptr;
        auto page = std::make_shared<Page>(host->bounds(), std::forward<Args>(args)...);
        page->present(*host);
        return page;
    }

    const std::string& title() const { return title_; }
    // Brings the page to x = 0 and the overlay to full, making the overlay when there is none.
    virtual void slideIn();
    // Fades the overlay out and slides the page out to the left; both go from their superview at
    // the end.
    virtual void hide();
    void didBackGesture(BackGestureRecognizer& recognizer);

    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<BackGestureRecognizer>& backGesture() const { return backGesture_; }

protected:
    // Runs once the page is owned, before it slides in: the back button's action and the back
    // swipe, which hold the page weakly.
    virtual void setUp();

private:
    static std::shared_ptr<ui::View> hostView();
    void present(ui::View& host);
    void setX(double x);

    std::string title_;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<SeparatorView> hairline_;
    std::shared_ptr<BackGestureRecognizer> backGesture_;
};

} // namespace tessaly
