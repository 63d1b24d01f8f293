/*
 * Holds a widget's kind, its type-erased provider, its content function and the gallery settings.
 * Modifiers change the settings and return the same object so that calls can chain.
 */
#include "widgetkit/WidgetConfiguration.h"

#include <algorithm>

namespace widgetkit {

WidgetContent containerBackground(std::shared_ptr<ui::View> view, ui::Color color) {
    return {std::move(view), color};
}

WidgetConfiguration::WidgetConfiguration(std::string kind, AnyProvider provider, Content content)
    : kind_(std::move(kind)), provider_(std::move(provider)), content_(std::move(content)) {
    // Starts with every family, in table order, so that families() lists all of them until
    // supportedFamilies replaces the list.
    for (const auto& t : widgetFamilies())
        families_.push_back(t.family);
}

WidgetConfiguration& WidgetConfiguration::supportedFamilies(std::vector<WidgetFamily> families) {
    // An empty vector leaves supports false for every family, so the host makes no container for
    // the widget.
    families_ = std::move(families);
    return *this;
}

WidgetConfiguration& WidgetConfiguration::configurationDisplayName(std::string name) {
    displayName_ = std::move(name);
    return *this;
}

WidgetConfiguration& WidgetConfiguration::description(std::string text) {
    description_ = std::move(text);
    return *this;
}

WidgetConfiguration& WidgetConfiguration::contentMarginsDisabled() {
    marginsDisabled_ = true;
    return *this;
}

bool WidgetConfiguration::supports(WidgetFamily family) const {
    return std::find(families_.begin(), families_.end(), family) != families_.end();
}

} // namespace widgetkit
