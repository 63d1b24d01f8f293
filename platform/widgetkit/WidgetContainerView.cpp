/*
 * The host's frame for one widget. It is sized, rounded and clipped from the family's traits and
 * swaps its single content view each time show is called. Layout insets that content by the family
 * margin, or by 0 when margins are disabled.
 */
#include "widgetkit/WidgetContainerView.h"

namespace widgetkit {

WidgetContainerView::WidgetContainerView(WidgetFamily family, bool marginsDisabled)
    : ui::View({{0, 0}, traits(family).size}), family_(family),
      margin_(marginsDisabled ? 0 : traits(family).contentMargin) {
    setCornerRadius(traits(family).cornerRadius);
    setClipsToBounds(true);
}

void WidgetContainerView::show(WidgetContent content) {
    // Detaches the old content first so only one content view is ever attached.
    if (content_) content_->removeFromSuperview();
    content_ = std::move(content.view);
    // Content without a container background leaves the container clear.
    setBackgroundColor(content.containerBackground.value_or(ui::Color::clear()));
    if (content_) addSubview(content_);
    setNeedsLayout();
}

void WidgetContainerView::layoutSubviews() {
    // A small widget (155×155, margin 16) gives its content 123×123 at (16, 16).
    if (content_) content_->setFrame(bounds().insetBy(margin_, margin_));
}

const WidgetContainerView* WidgetContainerView::enclosing(const ui::View* view) {
    // Starts at the view itself, then walks up its superviews.
    for (; view; view = view->superview())
        if (auto* container = dynamic_cast<const WidgetContainerView*>(view)) return container;
    return nullptr;
}

} // namespace widgetkit
