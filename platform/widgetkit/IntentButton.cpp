/*
 * Holds an intent and a label that it sizes to fill its own bounds. The static enclosing method
 * walks up the superview chain from a hit view to find the button that the hit landed in.
 */
#include "widgetkit/IntentButton.h"

namespace widgetkit {

IntentButton::IntentButton(std::shared_ptr<AppIntent> intent, std::shared_ptr<ui::View> label)
    : intent_(std::move(intent)), label_(std::move(label)) {
    addSubview(label_);
}

void IntentButton::layoutSubviews() {
    label_->setFrame(bounds());
}

IntentButton* IntentButton::enclosing(ui::View* view) {
    for (; view; view = view->superview())
        if (auto* button = dynamic_cast<IntentButton*>(view)) return button;
    return nullptr;
}

} // namespace widgetkit
