#pragma once

#include "widgetkit/Timeline.h"

namespace tessaly::widget {

// The widget's one entry; its date is never shown.
struct PianoWidgetEntry : widgetkit::TimelineEntry {
    explicit PianoWidgetEntry(double date) { this->date = date; }
};

// Supplies the one entry, dated now; the widget's content never changes.
class Provider : public widgetkit::TimelineProvider<PianoWidgetEntry> {
public:
    PianoWidgetEntry placeholder(const widgetkit::TimelineProviderContext& context) const override;
    void getSnapshot(const widgetkit::TimelineProviderContext& context,
                     std::function<void(PianoWidgetEntry)> completion) const override;
    void getTimeline(const widgetkit::TimelineProviderContext& context,
                     std::function<void(widgetkit::Timeline<PianoWidgetEntry>)> completion) const override;
};

} // namespace tessaly::widget
