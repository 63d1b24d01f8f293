// A widget extension for the kit's tests: its timeline holds three entries 10 s apart and asks to
// be reloaded 30 s after it was made; each entry's view carries the entry's number as its tag.
#include "foundation/Clock.h"
#include "ui/View.h"
#include "widgetkit/ContainerRelativeShapeView.h"
#include "widgetkit/LayoutViews.h"
#include "widgetkit/WidgetExtension.h"

namespace {

// A timeline entry that also carries a number, which ends up as the view's tag.
struct CountingEntry : widgetkit::TimelineEntry {
    CountingEntry(double date, int number) : number(number) { this->date = date; }
    int number;
};

class CountingProvider : public widgetkit::TimelineProvider<CountingEntry> {
public:
    // The placeholder carries -1 and the snapshot 100, so a view's tag tells which of these paths
    // produced it, apart from the timeline's 0 to 2.
    CountingEntry placeholder(const widgetkit::TimelineProviderContext&) const override {
        return CountingEntry(foundation::now(), -1);
    }
    void getSnapshot(const widgetkit::TimelineProviderContext&,
                     std::function<void(CountingEntry)> done) const override {
        done(CountingEntry(foundation::now(), 100));
    }
    void getTimeline(const widgetkit::TimelineProviderContext&,
                     std::function<void(widgetkit::Timeline<CountingEntry>)> done) const override {
        // Reads the clock once, so the three dates and the reload time share one base; at 100 the
        // entries fall at 100, 110 and 120, and the reload at 130.
        const double now = foundation::now();
        done({{CountingEntry(now, 0), CountingEntry(now + 10, 1), CountingEntry(now + 20, 2)},
              widgetkit::TimelineReloadPolicy::after(now + 30)});
    }
};

// The tag carries the entry's number into the view tree, where tests can read which entry is
// shown; the second member of the returned content is left empty.
widgetkit::WidgetContent countingView(const CountingEntry& entry) {
    auto view = std::make_shared<ui::View>();
    view->setTag(entry.number);
    view->addSubview(std::make_shared<widgetkit::ContainerRelativeShapeView>(ui::Color::black(),
                                                                             widgetkit::StrokeStyle{}));
    return {view, std::nullopt};
}

class CountingWidget : public widgetkit::Widget {
public:
    widgetkit::WidgetConfiguration body() const override {
        return widgetkit::StaticConfiguration("Counting", std::make_shared<const CountingProvider>(),
                                              &countingView);
    }
};

class CountingBundle : public widgetkit::WidgetBundle {
public:
    std::vector<std::shared_ptr<widgetkit::Widget>> body() const override {
        return {std::make_shared<CountingWidget>()};
    }
};

} // namespace

// The host looks this symbol up by name. It returns null unless the caller's interface version
// matches; otherwise it returns one extension, built on the first matching call and kept for the
// life of the process.
extern "C" __attribute__((visibility("default"))) const widgetkit::WidgetExtension*
tessaly_widget_extension_v1(int interfaceVersion) {
    if (interfaceVersion != widgetkit::extensionInterfaceVersion) return nullptr;
    static const widgetkit::WidgetExtension extension{std::make_shared<CountingBundle>(), {}};
    return &extension;
}
