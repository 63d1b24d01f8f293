/*
 * Loads a widget extension as a shared library, checks its interface version and takes the
 * configuration of the bundle's first widget. It presents containers per family: a placeholder is
 * shown at once, then timeline entries follow, later ones posted to the main queue at their dates.
 * Each late callback holds only weak pointers to the host and the container, so it does nothing
 * once either is gone. Taps are mapped to intent buttons, and intents run on the shared intent
 * runtime. A snapshot is rendered off-screen and written as a PNG whose alpha follows the widget's
 * rounded shape.
 */
#include "widgetkit/WidgetHost.h"

#include "foundation/Clock.h"
#include "foundation/Directories.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "foundation/Path.h"
#include "ui/Canvas.h"
#include "ui/GraphicsContext.h"
#include "ui/Renderer.h"
#include "ui/Window.h"
#include "widgetkit/AppIntent.h"
#include "widgetkit/IntentButton.h"

#include <algorithm>
#include <cairo.h>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>

namespace widgetkit {

namespace {

// message may be null when the caller wants no text.
void fail(std::string* message, const std::string& text) {
    if (message) *message = text;
}

// Recursion stops at an intent button, so buttons nested inside another button are not listed.
// Frames are in the container's coordinates.
void collectButtons(ui::View& view, WidgetContainerView& container, std::vector<IntentButtonFrame>& out) {
    if (auto* button = dynamic_cast<IntentButton*>(&view)) {
        out.push_back({button->intent(), button->convertRect(button->bounds(), &container)});
        return;
    }
    for (auto& sub : view.subviews())
        collectButtons(*sub, container, out);
}

// Writes the frame as a PNG that is transparent outside the widget's rounded shape. A window's
// canvas is opaque, so the shape's coverage becomes the alpha: the frame was drawn over black,
// and each pixel's colour already is the widget's colour times that coverage, as premultiplied
// pixels hold it.
bool writeShapedPng(const ui::Canvas& canvas, const ui::Rect& shape, double cornerRadius, double scale,
                    const std::string& path) {
    const int width = canvas.pixelWidth(), height = canvas.pixelHeight();
    // An alpha-only surface on which only the rounded shape is drawn, so each byte is that pixel's
    // shape coverage.
    cairo_surface_t* coverage = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* cr = cairo_create(coverage);
    // Scaling lets the shape be given in points: a 155-point widget at scale 2 covers 310 pixels.
    cairo_scale(cr, scale, scale);
    ui::GraphicsContext context(cr, scale);
    context.setFillColor(ui::Color::black());
    context.fillRoundedRect(shape, cornerRadius);
    cairo_destroy(cr);
    // Flushed so that pending drawing reaches the memory read below.
    cairo_surface_flush(coverage);

    cairo_surface_t* shaped = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    const unsigned char* mask = cairo_image_surface_get_data(coverage);
    unsigned char* out = cairo_image_surface_get_data(shaped);
    const int maskStride = cairo_image_surface_get_stride(coverage);
    const int outStride = cairo_image_surface_get_stride(shaped);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows are addressed by stride, because cairo may pad each row beyond its width.
            const std::uint32_t alpha = mask[y * maskStride + x];
            const std::uint32_t rgb = canvas.pixel(x, y);
            std::uint32_t pixel = alpha << 24;
            for (int shift : {16, 8, 0})
                pixel |= std::min(rgb >> shift & 0xff, alpha) << shift;
            reinterpret_cast<std::uint32_t*>(out + y * outStride)[x] = pixel;
        }
    // Marks the surface dirty because its pixels were written directly rather than through cairo.
    cairo_surface_mark_dirty(shaped);
    const bool written = cairo_surface_write_to_png(shaped, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(shaped);
    cairo_surface_destroy(coverage);
    return written;
}

} // namespace

std::string WidgetHost::defaultExtensionPath() {
    // A non-empty environment variable wins. Otherwise an executable in prefix/bin loads the
    // library from prefix/lib.
    if (const char* path = std::getenv("TESSALY_WIDGET_EXTENSION"); path && *path) return path;
    std::string lib = foundation::path::appendingPathComponent(
        foundation::path::deletingLastPathComponent(foundation::executableDirectory()), "lib");
    return foundation::path::appendingPathComponent(lib, "libTessalyWidget.so");
}

std::unique_ptr<WidgetHost> WidgetHost::load(const std::string& path, std::string* message) {
    // RTLD_NOW resolves every symbol here, so unresolved symbols fail at load rather than later;
    // RTLD_LOCAL keeps the extension's symbols out of the global namespace.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        fail(message,
             "cannot load the widget extension " + path + ": " + (reason ? reason : "unknown error"));
        return nullptr;
    }
    auto entry = reinterpret_cast<ExtensionEntryPoint>(dlsym(library, extensionEntryPointName));
    // A null result means either that the symbol is missing or that the extension refused this
    // interface version; the message below tells the two apart.
    const WidgetExtension* extension = entry ? entry(extensionInterfaceVersion) : nullptr;
    if (!extension) {
        fail(message,
             entry ? "the widget extension " + path + " speaks another interface version"
                   : "the widget extension " + path + " has no entry point " + extensionEntryPointName);
        dlclose(library);
        return nullptr;
    }
    // A null bundle is treated like a bundle with no widgets.
    auto widgets = extension->bundle ? extension->bundle->body() : std::vector<std::shared_ptr<Widget>>();
    if (widgets.empty()) {
        fail(message, "the widget extension " + path + " offers no widget");
        dlclose(library);
        return nullptr;
    }
    // Only the first widget's configuration is kept. The library handle and extension pointer stay
    // with the host.
    return std::unique_ptr<WidgetHost>(new WidgetHost(library, extension, widgets.front()->body()));
}

// alive_ points back at this host; callbacks hold weak copies of it, which expire when the host is
// destroyed.
WidgetHost::WidgetHost(void* library, const WidgetExtension* extension, WidgetConfiguration configuration)
    : library_(library), extension_(extension), configuration_(std::move(configuration)),
      alive_(std::make_shared<WidgetHost*>(this)) {}

// The extension stays loaded: its intents may still be performing, and views it made may
// still be shown.
WidgetHost::~WidgetHost() = default;

// The display size is the family's standard size, and isPreview is false.
TimelineProviderContext WidgetHost::context(WidgetFamily family) const {
    return {family, traits(family).size, false};
}

std::shared_ptr<WidgetContainerView> WidgetHost::makeContainer(WidgetFamily family) const {
    // Families the configuration does not list get no container.
    if (!configuration_.supports(family)) return nullptr;
    return std::make_shared<WidgetContainerView>(family, configuration_.marginsDisabled());
}

std::shared_ptr<WidgetContainerView> WidgetHost::present(WidgetFamily family) {
    auto container = makeContainer(family);
    if (!container) return nullptr;
    // The placeholder is shown synchronously, so the container never appears empty while the
    // timeline is requested.
    container->show(configuration_.content(*configuration_.provider().placeholder(context(family))));
    requestTimeline(container);
    return container;
}

std::shared_ptr<WidgetContainerView> WidgetHost::presentSnapshot(WidgetFamily family) {
    auto container = makeContainer(family);
    if (!container) return nullptr;
    TimelineProviderContext snapshotContext = context(family);
    snapshotContext.isPreview = true;
    // Shows the placeholder under the preview context; the snapshot replaces it if it arrives
    // while the container is alive, and a null entry is ignored.
    container->show(configuration_.content(*configuration_.provider().placeholder(snapshotContext)));
    std::weak_ptr<WidgetContainerView> weakContainer = container;
    configuration_.provider().getSnapshot(snapshotContext,
                                          [this, weakContainer](WidgetConfiguration::AnyEntry entry) {
                                              if (auto shown = weakContainer.lock(); shown && entry)
                                                  shown->show(configuration_.content(*entry));
                                          });
    return container;
}

void WidgetHost::requestTimeline(const std::shared_ptr<WidgetContainerView>& container) {
    // Counts every request, including reloads scheduled by a timeline's policy.
    ++timelineRequests_;
    std::weak_ptr<WidgetHost*> alive = alive_;
    std::weak_ptr<WidgetContainerView> weakContainer = container;
    configuration_.provider().getTimeline(context(container->family()),
                                          [alive, weakContainer](WidgetConfiguration::AnyTimeline timeline) {
                                              auto host = alive.lock();
                                              auto shown = weakContainer.lock();
                                              if (host && shown) (*host)->showTimeline(shown, timeline);
                                          });
}

void WidgetHost::showTimeline(const std::shared_ptr<WidgetContainerView>& container,
                              const WidgetConfiguration::AnyTimeline& timeline) {
    // An empty timeline keeps what is shown and returns before the policy is read, so no reload
    // gets scheduled.
    if (timeline.entries.empty()) return;
    const double now = foundation::now();
    // The latest entry that is due now, else the first; later entries at their dates.
    size_t current = 0;
    // With entries dated 100, 200 and 300 and now at 250, current is 1 and only the entry dated
    // 300 is scheduled. At 50 none is due, so the first is shown and the other two are scheduled.
    for (size_t i = 0; i < timeline.entries.size(); ++i)
        if (timeline.entries[i]->date <= now) current = i;
    container->show(configuration_.content(*timeline.entries[current]));
    std::weak_ptr<WidgetHost*> alive = alive_;
    std::weak_ptr<WidgetContainerView> weakContainer = container;
    for (size_t i = current + 1; i < timeline.entries.size(); ++i) {
        auto entry = timeline.entries[i];
        // Each entry is posted to the main queue for its own date and is shown only if the host
        // and the container both still exist then.
        foundation::DispatchQueue::main().asyncAt(entry->date, [alive, weakContainer, entry] {
            auto host = alive.lock();
            auto shown = weakContainer.lock();
            if (host && shown) shown->show((*host)->configuration_.content(*entry));
        });
    }
    // Only an after policy schedules a new request here; atEnd and never request nothing further.
    if (timeline.policy.kind != TimelineReloadPolicy::Kind::after) return;
    foundation::DispatchQueue::main().asyncAt(timeline.policy.date, [alive, weakContainer] {
        auto host = alive.lock();
        auto shown = weakContainer.lock();
        if (host && shown) (*host)->requestTimeline(shown);
    });
}

std::vector<IntentButtonFrame> WidgetHost::intentButtons(WidgetContainerView& container) {
    // Lays out pending changes first so the frames are current.
    container.layoutIfNeeded();
    std::vector<IntentButtonFrame> buttons;
    collectButtons(container, container, buttons);
    return buttons;
}

std::shared_ptr<AppIntent> WidgetHost::intentAt(WidgetContainerView& container, ui::Point p) {
    container.layoutIfNeeded();
    // The hit may be the button's label or a view inside it, so enclosing walks up to the button.
    auto hit = container.hitTest(p, nullptr);
    IntentButton* button = IntentButton::enclosing(hit.get());
    return button ? button->intent() : nullptr;
}

void WidgetHost::perform(std::shared_ptr<AppIntent> intent,
                         std::function<void(const std::optional<foundation::Error>&)> done) {
    // The title is copied before the intent is moved into the runtime, so the failure log can
    // still name it.
    std::string title = intent->title();
    IntentRuntime::shared().perform(
        std::move(intent), [title, done](const std::optional<foundation::Error>& error) {
            // Failures are logged with the error's description, domain and code before done runs;
            // by the runtime's contract this happens on the main actor.
            if (error)
                foundation::log("tessaly-widget-host: " + title + " failed: " + error->localizedDescription +
                                " (" + error->domain + " " + std::to_string(error->code) + ")");
            if (done) done(error);
        });
}

bool WidgetHost::writeSnapshot(WidgetContainerView& container, const std::string& path, double scale,
                               std::string* message) {
    const ui::Size size = container.bounds().size;
    auto window = std::make_shared<ui::Window>(ui::Rect({0, 0}, size));
    window->setBackgroundColor(ui::Color::clear());
    // Detached from any current superview so the off-screen window can take it as its only
    // subview.
    container.removeFromSuperview();
    window->addSubview(container.sharedView());
    ui::Canvas canvas;
    ui::Renderer renderer;
    renderer.render(*window, canvas, scale);
    // After rendering, the container is left with no superview, even if it had one before.
    container.removeFromSuperview();
    // The shape is the container's full bounds with its own corner radius, matching the clip used
    // during rendering.
    if (writeShapedPng(canvas, {{0, 0}, size}, container.cornerRadius(), scale, path)) return true;
    fail(message, "cannot write " + path);
    return false;
}

} // namespace widgetkit
