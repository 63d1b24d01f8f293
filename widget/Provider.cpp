/*
 * Gives the widget system the same single entry, stamped with the current time, for placeholders,
 * snapshots and timelines; the context is ignored.
 */
#include "widget/Provider.h"

#include "foundation/Clock.h"

namespace tessaly::widget {

PianoWidgetEntry Provider::placeholder(const widgetkit::TimelineProviderContext&) const {
    return PianoWidgetEntry(foundation::now());
}

void Provider::getSnapshot(const widgetkit::TimelineProviderContext&,
                           std::function<void(PianoWidgetEntry)> completion) const {
    completion(PianoWidgetEntry(foundation::now()));
}

void Provider::getTimeline(const widgetkit::TimelineProviderContext&,
                           std::function<void(widgetkit::Timeline<PianoWidgetEntry>)> completion) const {
    // atEnd asks for a new timeline after this lone entry, and that timeline yields an identical
    // entry.
    completion({{PianoWidgetEntry(foundation::now())}, widgetkit::TimelineReloadPolicy::atEnd()});
}

} // namespace tessaly::widget
