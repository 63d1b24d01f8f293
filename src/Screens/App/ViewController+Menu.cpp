// The controller builds the side menu, closed off the left edge of its view, whenever it rebuilds
// its views.
#include "Screens/App/MenuView.h"
#include "Screens/App/ViewController.h"
#include "Sound/Settings.h"

#include "foundation/DispatchQueue.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

constexpr double menuWidthShare = 0.27;
constexpr double narrowestMenu = 200;
constexpr double notchInset = 44;

} // namespace

double ViewController::menuWidth() const {
    double W = const_cast<ViewController*>(this)->view()->bounds().width();
    double width = std::max(std::round(menuWidthShare * W), narrowestMenu);
    return width + (Settings::isNotchedPhone() && Settings::isLandscape() ? notchInset : 0);
}

void ViewController::setupMenuView() {
    double w = menuWidth(), H = view()->bounds().height();
    auto& subviews = view()->subviews();
    size_t index = subviews.size();
    if (menuView) {
        // An open menu shuts first, taking its overlay along; the new one takes the old one's place,
        // so a page open above it stays above.
        if (menuView->frame().origin.x > -menuView->bounds().width()) menuView->close(true);
        auto at = std::find(subviews.begin(), subviews.end(), menuView);
        if (at != subviews.end()) index = size_t(at - subviews.begin());
        menuView->removeFromSuperview();
    }
    menuView = MenuView::make({-w, 0, w, H});
    menuView->setAutoresizingMask(ui::flexibleRightMargin | ui::flexibleHeight);
    view()->insertSubview(menuView, std::min(index, view()->subviews().size()));
    layoutControls();
    std::weak_ptr<ViewController> weak = sharedAs<ViewController>();
    foundation::DispatchQueue::main().async([weak] {
        if (auto self = weak.lock()) self->setupRecordIndicator();
    });
}

} // namespace tessaly
