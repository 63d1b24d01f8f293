/*
 * Declares the widget to the widget system. body builds a static configuration that pairs a new
 * Provider with entryView as the content builder, limits it to three families and names it. The
 * bundle lists a single PianoWidget, and the entry is ignored, so every rendering draws the same
 * keyboard.
 */
#include "widget/PianoWidget.h"

#include "widget/PianoWidgetEntryView.h"
#include "widgetkit/ContainerRelativeShapeView.h"
#include "widgetkit/LayoutViews.h"

namespace tessaly::widget {

namespace {

constexpr InstrumentRange widgetRange{60, 71};
constexpr double topSpace = 2;
const widgetkit::StrokeStyle outlineStyle{4, widgetkit::LineCap::butt, widgetkit::LineJoin::miter, 10, {}};

} // namespace

widgetkit::WidgetConfiguration PianoWidget::body() const {
    auto configuration =
        widgetkit::StaticConfiguration(kind, std::make_shared<const Provider>(), &PianoWidget::entryView);
    // Content margins are disabled, so the topSpace padding set in entryView is the only inset
    // this code adds.
    configuration
        .supportedFamilies({widgetkit::WidgetFamily::accessoryRectangular,
                            widgetkit::WidgetFamily::accessoryInline, widgetkit::WidgetFamily::systemMedium})
        .configurationDisplayName(pianoWidgetDisplayName)
        .description(pianoWidgetDescription)
        .contentMarginsDisabled();
    return configuration;
}

widgetkit::WidgetContent PianoWidget::entryView(const PianoWidgetEntry&) {
    auto keyboard =
        widgetkit::padding(std::make_shared<PianoWidgetEntryView>(widgetRange), {topSpace, 0, 0, 0});
    auto outline = std::make_shared<widgetkit::ContainerRelativeShapeView>(ui::Color::black(), outlineStyle);
    return widgetkit::containerBackground(widgetkit::overlay(keyboard, outline), ui::Color::black());
}

std::vector<std::shared_ptr<widgetkit::Widget>> PianoWidgetBundle::body() const {
    return {std::make_shared<PianoWidget>()};
}

} // namespace tessaly::widget
