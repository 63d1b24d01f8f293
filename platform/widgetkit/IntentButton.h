#pragma once

#include "ui/View.h"

#include <memory>

namespace widgetkit {

class AppIntent;

// A button of a widget bound to an intent: tapping it has the host perform the intent. Its
// label fills it, centred; in the plain style it adds no look of its own (no highlight).
class IntentButton : public ui::View {
public:
    IntentButton(std::shared_ptr<AppIntent> intent, std::shared_ptr<ui::View> label);

    const std::shared_ptr<AppIntent>& intent() const { return intent_; }
    const std::shared_ptr<ui::View>& label() const { return label_; }

    void layoutSubviews() override;

    // The intent button that holds the view (the view itself included), or null.
    static IntentButton* enclosing(ui::View* view);

private:
    std::shared_ptr<AppIntent> intent_;
    std::shared_ptr<ui::View> label_;
};

} // namespace widgetkit
