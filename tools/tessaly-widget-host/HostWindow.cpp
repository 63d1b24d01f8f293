/*
 * Opens a desktop window that hosts a presented widget container and turns taps into intent
 * performances. open presents the family and catches the SDL window id from the first window event
 * while the back-end opens. It makes that window borderless and fixed in size, then stacks a
 * TapView over the container inside a ui::Window, which becomes the key window and drives a
 * MainLoop. TapView remembers, for each touch, the intent it landed on, and performs it on lift
 * only when the touch lifts on that same intent.
 */
#include "HostWindow.h"

#include "foundation/DispatchQueue.h"
#include "ui/Application.h"
#include "ui/MainLoop.h"
#include "ui/SdlBackend.h"
#include "ui/Touch.h"
#include "ui/Window.h"
#include "widgetkit/IntentRuntime.h"
#include "widgetkit/WidgetHost.h"

#include <SDL.h>

#include <map>

namespace {

// Takes every touch of the window and performs the intent of a key that a touch both lands and
// lifts on, as a button is tapped: the host, not the widget, decides what a tap means.
class TapView : public ui::View {
public:
    TapView(widgetkit::WidgetHost& host, std::shared_ptr<widgetkit::WidgetContainerView> container)
        : host_(host), container_(std::move(container)) {
        addSubview(container_);
    }

    // Claims every point inside itself, so touches reach this view and never the container's own
    // subviews.
    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event*) override {
        return pointInside(p, nullptr) ? sharedView() : nullptr;
    }

    // The intent is null when a touch lands off every key; it is stored all the same.
    void touchesBegan(const ui::TouchSet& touches, ui::Event*) override {
        for (const auto& touch : touches)
            landedOn_[touch.get()] = intentUnder(*touch);
    }
    void touchesMoved(const ui::TouchSet&, ui::Event*) override {}
    void touchesCancelled(const ui::TouchSet& touches, ui::Event*) override {
        for (const auto& touch : touches)
            landedOn_.erase(touch.get());
    }
    void touchesEnded(const ui::TouchSet& touches, ui::Event*) override {
        for (const auto& touch : touches) {
            // extract reads and removes the entry in one step, so each touch is forgotten when it
            // lifts; an unknown touch gives an empty handle.
            auto landed = landedOn_.extract(touch.get());
            // A touch that lands on one key and lifts on another, or lands and lifts off the keys,
            // performs nothing.
            if (!landed.empty() && landed.mapped() && landed.mapped() == intentUnder(*touch))
                host_.perform(landed.mapped());
        }
    }

private:
    std::shared_ptr<widgetkit::AppIntent> intentUnder(ui::Touch& touch) const {
        return widgetkit::WidgetHost::intentAt(*container_, touch.location(container_.get()));
    }

    widgetkit::WidgetHost& host_;
    std::shared_ptr<widgetkit::WidgetContainerView> container_;
    // The key's intent under each touch where it landed, until it lifts.
    std::map<const ui::Touch*, std::shared_ptr<widgetkit::AppIntent>> landedOn_;
};

// SDL hands out no window handle of a back-end; the window's first event names it.
int rememberWindow(void* id, SDL_Event* event) {
    // Only the first window event is kept, while the id is still 0; later events leave it
    // unchanged.
    auto* windowId = static_cast<std::uint32_t*>(id);
    if (event->type == SDL_WINDOWEVENT && *windowId == 0) *windowId = event->window.windowID;
    return 0;
}

} // namespace

std::unique_ptr<HostWindow> HostWindow::open(widgetkit::WidgetHost& host, widgetkit::WidgetFamily family,
                                             std::string* message) {
    auto container = host.present(family);
    if (!container) {
        *message = "the widget does not support the family " + widgetkit::name(family);
        return nullptr;
    }
    std::unique_ptr<HostWindow> window(new HostWindow());
    // The event subsystem is started so the watch can be added before the back-end opens; the
    // watch is removed right after, so it sees only the events of opening.
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    SDL_AddEventWatch(&rememberWindow, &window->windowId_);
    window->backend_ = ui::SdlBackend::open(host.configuration().displayName(), container->bounds().size);
    SDL_DelEventWatch(&rememberWindow, &window->windowId_);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    if (!window->backend_) {
        *message = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    // When no window has that id, the window keeps SDL's default border and resizing.
    if (SDL_Window* sdlWindow = SDL_GetWindowFromID(window->windowId_)) {
        SDL_SetWindowBordered(sdlWindow, SDL_FALSE);
        SDL_SetWindowResizable(sdlWindow, SDL_FALSE);
    }
    window->container_ = container;
    window->window_ = std::make_shared<ui::Window>(container->bounds());
    window->window_->setBackgroundColor(ui::Color::black());
    auto tapView = std::make_shared<TapView>(host, container);
    tapView->setFrame(container->bounds());
    window->window_->addSubview(tapView);
    ui::Application::shared().setKeyWindow(window->window_);
    window->backend_->attach(window->window_);
    window->loop_ = std::make_unique<ui::MainLoop>(*window->backend_, window->window_);
    return window;
}

HostWindow::~HostWindow() {
    loop_.reset();
    // The key window is cleared only when it is still this one, so a key window set since then
    // stays.
    if (ui::Application::shared().keyWindow() == window_) ui::Application::shared().setKeyWindow(nullptr);
}

void HostWindow::run() {
    loop_->run();
    auto& runtime = widgetkit::IntentRuntime::shared();
    runtime.cancelAll();
    // After the window closes, running performances are cancelled and the main queue runs until
    // none is active, so their completions run before run returns.
    foundation::DispatchQueue::main().runUntil([&] { return runtime.activePerformances() == 0; });
}

void HostWindow::runOnce(bool mayWait) {
    loop_->runOnce(mayWait);
}

bool HostWindow::isBorderless() const {
    SDL_Window* sdlWindow = SDL_GetWindowFromID(windowId_);
    return sdlWindow && (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_BORDERLESS);
}

std::vector<std::uint32_t> HostWindow::screenshot(int& width, int& height) {
    return backend_->screenshot(width, height);
}
