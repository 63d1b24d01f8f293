/*
 * Finds, builds and removes the dimming overlay, which callers share by looking it up by its tag
 * among a superview's direct children; makeDarknessView tags the overlay but leaves adding it to
 * the caller.
 */
#include "Screens/DarknessView.h"

namespace tessaly {

namespace {

constexpr double darkness = 0.6;

} // namespace

// A linear scan of direct subviews only; the first tagged one wins.
std::shared_ptr<ui::View> darknessView(const ui::View& view) {
    for (auto& subview : view.subviews())
        if (subview->tag() == darknessViewTag) return subview;
    return nullptr;
}

std::shared_ptr<ui::View> makeDarknessView(const ui::View& superview) {
    auto overlay = std::make_shared<ui::View>(superview.bounds());
    overlay->setAutoresizingMask(ui::flexibleWidth | ui::flexibleHeight);
    overlay->setBackgroundColor(ui::Color::white(0, darkness));
    overlay->setUserInteractionEnabled(true);
    overlay->setTag(darknessViewTag);
    return overlay;
}

void fadeOutDarknessView(const std::shared_ptr<ui::View>& overlay, OverlayRemoval removal) {
    if (!overlay) return;
    std::weak_ptr<ui::View> weak = overlay;
    ui::View::animate(
        darknessFadeDuration, 0, ui::allowUserInteraction | ui::beginFromCurrentState,
        [&] { overlay->setAlpha(0); },
        [weak, removal](bool finished) {
            // When removal is whenUninterrupted, an interrupted fade (for example, open fading the
            // overlay back in) leaves the overlay in place; the weak pointer skips one already
            // freed.
            if (removal == OverlayRemoval::whenUninterrupted && !finished) return;
            if (auto view = weak.lock()) view->removeFromSuperview();
        });
}

} // namespace tessaly
