/*
 * One static table of family traits backs every lookup here: the traits by family, the name by
 * family and the family by name. Its row order is also the order of a configuration's default
 * family list.
 */
#include "widgetkit/WidgetFamily.h"

#include <algorithm>

namespace widgetkit {

const std::vector<WidgetFamilyTraits>& widgetFamilies() {
    // Built once on first use. Each row holds the family, its name, its size in points, its corner
    // radius and its content margin.
    static const std::vector<WidgetFamilyTraits> table = {
        {WidgetFamily::systemSmall, "systemSmall", {155, 155}, 22, 16},
        {WidgetFamily::systemMedium, "systemMedium", {329, 155}, 22, 16},
        {WidgetFamily::systemLarge, "systemLarge", {329, 345}, 22, 16},
        {WidgetFamily::systemExtraLarge, "systemExtraLarge", {715, 345}, 22, 16},
        {WidgetFamily::accessoryCircular, "accessoryCircular", {72, 72}, 36, 0},
        {WidgetFamily::accessoryRectangular, "accessoryRectangular", {160, 72}, 12, 0},
        {WidgetFamily::accessoryInline, "accessoryInline", {234, 26}, 13, 0},
    };
    return table;
}

const WidgetFamilyTraits& traits(WidgetFamily family) {
    const auto& table = widgetFamilies();
    // The result is dereferenced without a check; every WidgetFamily value has a row, so the
    // search always finds one.
    return *std::find_if(table.begin(), table.end(), [&](const auto& t) { return t.family == family; });
}

std::string name(WidgetFamily family) {
    return traits(family).name;
}

std::optional<WidgetFamily> widgetFamilyNamed(const std::string& name) {
    // An exact, case-sensitive match on the table names; any other string gives nullopt.
    for (const auto& t : widgetFamilies())
        if (name == t.name) return t.family;
    return std::nullopt;
}

} // namespace widgetkit
