#pragma once

#include "ui/Geometry.h"
#include "widgetkit/WidgetFamily.h"

#include <functional>
#include <vector>

namespace widgetkit {

// One state of a widget, shown from its date (seconds on the process clock) on.
struct TimelineEntry {
    double date = 0;

    virtual ~TimelineEntry() = default;
};

// When the host asks for the next timeline: when the last entry ends (a last entry never
// ends on its own, so the host leaves it showing), never, or at a date.
struct TimelineReloadPolicy {
    enum class Kind { atEnd, never, after };
    Kind kind = Kind::atEnd;
    double date = 0;

    static TimelineReloadPolicy atEnd() { return {Kind::atEnd, 0}; }
    static TimelineReloadPolicy never() { return {Kind::never, 0}; }
    static TimelineReloadPolicy after(double date) { return {Kind::after, date}; }
};

template <class Entry> struct Timeline {
    std::vector<Entry> entries;
    TimelineReloadPolicy policy;
};

// What the host tells a provider about the widget it asks for.
struct TimelineProviderContext {
    WidgetFamily family = WidgetFamily::systemMedium;
    ui::Size displaySize;
    bool isPreview = false;
};

// Supplies a widget's entries: a placeholder to show at once, a snapshot for a quick look and
// the timeline proper. The completions may be called later, from the main thread.
template <class Entry> class TimelineProvider {
public:
    using EntryType = Entry;

    virtual ~TimelineProvider() = default;
    virtual Entry placeholder(const TimelineProviderContext& context) const = 0;
    virtual void getSnapshot(const TimelineProviderContext& context,
                             std::function<void(Entry)> completion) const = 0;
    virtual void getTimeline(const TimelineProviderContext& context,
                             std::function<void(Timeline<Entry>)> completion) const = 0;
};

} // namespace widgetkit
