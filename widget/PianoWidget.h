#pragma once

#include "widget/Provider.h"
#include "widgetkit/WidgetConfiguration.h"

#include <string>

namespace tessaly::widget {

inline constexpr const char* pianoWidgetKind = "PianoWidget";
inline constexpr const char* pianoWidgetDisplayName = "Piano Widget";
inline constexpr const char* pianoWidgetDescription = "Quick Piano Keyboard Widget.";

// The one widget: a one-octave keyboard, notes 60 to 71, whose keys play their notes.
class PianoWidget : public widgetkit::Widget {
public:
    PianoWidget() : kind(pianoWidgetKind) {}

    const std::string kind;

    widgetkit::WidgetConfiguration body() const override;
    // The keyboard of notes 60-71, 2 points down from the top, outlined by the container's shape
    // and set on black; the entry itself changes nothing.
    static widgetkit::WidgetContent entryView(const PianoWidgetEntry& entry);
};

// The extension's widgets: the piano widget.
class PianoWidgetBundle : public widgetkit::WidgetBundle {
public:
    std::vector<std::shared_ptr<widgetkit::Widget>> body() const override;
};

} // namespace tessaly::widget
