#pragma once

#include "ui/Geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace widgetkit {

// The places and sizes a widget can be shown in: home-screen sizes and the lock screen's
// accessory sizes.
enum class WidgetFamily {
    systemSmall,
    systemMedium,
    systemLarge,
    systemExtraLarge,
    accessoryCircular,
    accessoryRectangular,
    accessoryInline,
};

// What the host gives a widget of one family: its size, the corner radius of its container
// shape (a circle when it is half the smaller side) and the margins content keeps from the
// edges unless the widget turns them off.
struct WidgetFamilyTraits {
    WidgetFamily family;
    const char* name;
    ui::Size size;
    double cornerRadius;
    double contentMargin;
};

const std::vector<WidgetFamilyTraits>& widgetFamilies();
const WidgetFamilyTraits& traits(WidgetFamily family);
std::string name(WidgetFamily family);
std::optional<WidgetFamily> widgetFamilyNamed(const std::string& name);

} // namespace widgetkit
