#pragma once

#include "ui/View.h"
#include "widgetkit/WidgetConfiguration.h"
#include "widgetkit/WidgetFamily.h"

#include <memory>

namespace widgetkit {

// The host's frame of one widget: a view of its family's size clipped to the family's
// container shape, painted in the content's container background, holding the content inset by
// the family's margins unless the widget turned them off.
class WidgetContainerView : public ui::View {
public:
    WidgetContainerView(WidgetFamily family, bool marginsDisabled);

    WidgetFamily family() const { return family_; }
    // Replaces what the container shows.
    void show(WidgetContent content);
    const std::shared_ptr<ui::View>& contentView() const { return content_; }

    void layoutSubviews() override;

    // The container that holds the view, or null.
    static const WidgetContainerView* enclosing(const ui::View* view);

private:
    WidgetFamily family_;
    double margin_;
    std::shared_ptr<ui::View> content_;
};

} // namespace widgetkit
