#pragma once

#include "foundation/Error.h"
#include "ui/Geometry.h"
#include "widgetkit/IntentRuntime.h"
#include "widgetkit/WidgetConfiguration.h"
#include "widgetkit/WidgetContainerView.h"
#include "widgetkit/WidgetExtension.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace widgetkit {

class AppIntent;

// An intent-bound button of a shown widget, with its frame in the container's coordinates.
struct IntentButtonFrame {
    std::shared_ptr<AppIntent> intent;
    ui::Rect frame;
};

// The system's side of a widget extension: loads it, asks its provider for entries, shows
// them in a container of a family, and performs the intents of tapped buttons. Main thread.
class WidgetHost {
public:
    // $TESSALY_WIDGET_EXTENSION when set, else libTessalyWidget.so in the lib folder beside the
    // executable's bin folder.
    static std::string defaultExtensionPath();
    // Loads the extension at path and calls its entry point. Null, with *message filled when
    // given, when it cannot be loaded, lacks the entry point, speaks another interface version or
    // has no widget.
    static std::unique_ptr<WidgetHost> load(const std::string& path, std::string* message = nullptr);
    ~WidgetHost();
    WidgetHost(const WidgetHost&) = delete;
    WidgetHost& operator=(const WidgetHost&) = delete;

    const WidgetExtension& extension() const { return *extension_; }
    // The bundle's first widget.
    const WidgetConfiguration& configuration() const { return configuration_; }

    // The widget in a family: the provider's placeholder at once, then the entries of its
    // timeline, each from its date on. A timeline is asked for again only at the date its
    // policy names. Null when the widget does not support the family.
    std::shared_ptr<WidgetContainerView> present(WidgetFamily family);
    // The provider's snapshot entry in a family, as a gallery shows it. Null as above.
    std::shared_ptr<WidgetContainerView> presentSnapshot(WidgetFamily family);
    // How often a provider was asked for a timeline.
    int timelineRequests() const { return timelineRequests_; }

    // The intent buttons of a shown widget, back to front.
    static std::vector<IntentButtonFrame> intentButtons(WidgetContainerView& container);
    // The intent of the front-most intent button under p (container coordinates), or null.
    static std::shared_ptr<AppIntent> intentAt(WidgetContainerView& container, ui::Point p);
    // Performs the intent on the intent runtime. A failure is logged and handed to done; the
    // host goes on either way. done runs on the main queue.
    void perform(std::shared_ptr<AppIntent> intent,
                 std::function<void(const std::optional<foundation::Error>&)> done = nullptr);

    // Draws the container, at scale pixels per point, on black into a PNG file. False, with
    // *message filled when given, when it cannot be written.
    static bool writeSnapshot(WidgetContainerView& container, const std::string& path, double scale,
                              std::string* message = nullptr);

private:
    WidgetHost(void* library, const WidgetExtension* extension, WidgetConfiguration configuration);
    std::shared_ptr<WidgetContainerView> makeContainer(WidgetFamily family) const;
    TimelineProviderContext context(WidgetFamily family) const;
    void requestTimeline(const std::shared_ptr<WidgetContainerView>& container);
    void showTimeline(const std::shared_ptr<WidgetContainerView>& container,
                      const WidgetConfiguration::AnyTimeline& timeline);

    void* library_;
    const WidgetExtension* extension_;
    WidgetConfiguration configuration_;
    int timelineRequests_ = 0;
    // Scheduled work holds this weakly, so nothing runs after the host has gone.
    std::shared_ptr<WidgetHost*> alive_;
};

} // namespace widgetkit
