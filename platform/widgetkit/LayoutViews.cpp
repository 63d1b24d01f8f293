/*
 * Two container views that place their subviews in layoutSubviews. One insets its content, the
 * other stacks two views on the same frame. Free functions wrap their construction.
 */
#include "widgetkit/LayoutViews.h"

namespace widgetkit {

PaddingView::PaddingView(std::shared_ptr<ui::View> content, ui::EdgeInsets insets)
    : content_(std::move(content)), insets_(insets) {
    addSubview(content_);
}

void PaddingView::layoutSubviews() {
    // For bounds of 100×50 with insets of 10 on every side, the content gets an 80×30 frame at
    // (10, 10).
    content_->setFrame(bounds().inset(insets_));
}

OverlayView::OverlayView(std::shared_ptr<ui::View> base, std::shared_ptr<ui::View> overlay)
    : base_(std::move(base)), overlay_(std::move(overlay)) {
    addSubview(base_);
    // The overlay is added second, so it comes after the base in the subview order.
    addSubview(overlay_);
}

void OverlayView::layoutSubviews() {
    base_->setFrame(bounds());
    overlay_->setFrame(bounds());
}

std::shared_ptr<ui::View> padding(std::shared_ptr<ui::View> content, ui::EdgeInsets insets) {
    return std::make_shared<PaddingView>(std::move(content), insets);
}

std::shared_ptr<ui::View> overlay(std::shared_ptr<ui::View> base, std::shared_ptr<ui::View> over) {
    return std::make_shared<OverlayView>(std::move(base), std::move(over));
}

} // namespace widgetkit
