#include "ui/SdlBackend.h"

#include "ui/Application.h"
#include "ui/Canvas.h"
#include "ui/Screen.h"
#include "ui/ScrollWheel.h"
#include "ui/TextInput.h"
#include "ui/Time.h"
#include "ui/Window.h"

#include "foundation/FileURL.h"

#include <SDL.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace ui {

namespace {

constexpr std::int64_t mouseFinger = -1;

// Points the content moves for one notch of a mouse wheel; a touchpad's finer steps move it in
// proportion.
constexpr double wheelStep = 40;

// The wheel's turn in notches, as finely as SDL reports it. The desktop's choice of natural
// scrolling is already in the signs: they are taken as they come.
Point wheelNotches(const SDL_MouseWheelEvent& wheel) {
#if SDL_VERSION_ATLEAST(2, 0, 18)
    if (wheel.preciseX != 0 || wheel.preciseY != 0) return {double(wheel.preciseX), double(wheel.preciseY)};
#endif
    return {double(wheel.x), double(wheel.y)};
}

Point wheelLocation(const SDL_MouseWheelEvent& wheel) {
#if SDL_VERSION_ATLEAST(2, 26, 0)
    return {double(wheel.mouseX), double(wheel.mouseY)};
#else
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    return {double(x), double(y)};
#endif
}

std::int64_t fingerKey(SDL_TouchID device, SDL_FingerID finger) {
    return (std::int64_t(device) << 24) ^ std::int64_t(finger);
}

InterfaceOrientation interfaceOrientation(int sdlOrientation) {
    switch (sdlOrientation) {
    case SDL_ORIENTATION_LANDSCAPE:
        return InterfaceOrientation::landscapeRight;
    case SDL_ORIENTATION_LANDSCAPE_FLIPPED:
        return InterfaceOrientation::landscapeLeft;
    case SDL_ORIENTATION_PORTRAIT:
        return InterfaceOrientation::portrait;
    case SDL_ORIENTATION_PORTRAIT_FLIPPED:
        return InterfaceOrientation::portraitUpsideDown;
    default:
        return InterfaceOrientation::unknown;
    }
}

// Opens the files that the "file:" lines of dropped text name.
void openFileURLLines(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.rfind("file:", 0) == 0)
            if (auto path = foundation::pathFromFileURL(line)) Application::shared().deliverOpenFile(*path);
        start = end == std::string::npos ? text.size() : end + 1;
    }
}

// With TESSALY_REPORT_FIRST_PRESENT set, the process's first frame on screen is reported on
// standard output as "first present: " and the monotonic clock's seconds, so that a launch can be
// timed from outside, from the moment the program was started.
void reportFirstPresent() {
    static bool reported = false;
    if (reported) return;
    reported = true;
    const char* asked = std::getenv("TESSALY_REPORT_FIRST_PRESENT");
    if (!asked || !*asked) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("first present: %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    std::fflush(stdout);
}

} // namespace

std::unique_ptr<SdlBackend> SdlBackend::open(const std::string& title, Size size) {
    // Touches arrive as touches and the mouse as the mouse: no synthetic copies of either.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Frames are finished pixels: the window's own framebuffer takes them, no GPU renderer needed.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return nullptr;
    std::unique_ptr<SdlBackend> backend(new SdlBackend());
    backend->window_ =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(size.width),
                         int(size.height), SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!backend->window_ || !SDL_GetWindowSurface(backend->window_)) return nullptr;
    backend->wakeEvent_ = SDL_RegisterEvents(1);
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_EventState(SDL_DROPTEXT, SDL_ENABLE);
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(backend->window_, &mode) == 0 && mode.refresh_rate > 0)
        backend->refreshRate_ = mode.refresh_rate;
    backend->resized();
    return backend;
}

SdlBackend::~SdlBackend() {
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlBackend::resized() {
    int w = 0, h = 0, pw = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) pw = surface->w;
    size_ = {double(w), double(h)};
    scale_ = w > 0 ? double(pw) / w : 1;
    presentAll_ = true;
    Screen::main().configure(size_, scale_);
    if (attached_) attached_->setFrame({0, 0, size_.width, size_.height});
    Application::setNeedsFrame();
}

void SdlBackend::attach(std::shared_ptr<Window> window) {
    attached_ = std::move(window);
    resized();
    reportOrientation();
}

void SdlBackend::reportOrientation() {
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0) return;
    Application::shared().setStatusBarOrientation(interfaceOrientation(SDL_GetDisplayOrientation(display)));
}

void SdlBackend::wake() {
    SDL_Event e{};
    e.type = wakeEvent_;
    SDL_PushEvent(&e);
}

void SdlBackend::pumpInput(double timeout) {
    std::vector<TouchChange> batch;
    SDL_Event e;
    if (timeout != 0) {
        int got = timeout < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, int(std::ceil(timeout * 1000)));
        if (got) handle(e, batch);
    }
    // Everything already queued is one moment: the fingers' moves go out as one event.
    while (SDL_PollEvent(&e))
        handle(e, batch);
    flush(batch);
}

void SdlBackend::flush(std::vector<TouchChange>& batch) {
    if (batch.empty()) return;
    Application::shared().deliverTouches(batch, uptime());
    batch.clear();
}

void SdlBackend::handle(const SDL_Event& e, std::vector<TouchChange>& batch) {
    auto add = [&](std::int64_t finger, TouchPhase phase, Point p) {
        if (phase == TouchPhase::moved) {
            for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
                if (it->finger != finger) continue;
                // A later position of the same finger replaces the earlier one; a touch still
                // begins where the finger came down.
                if (it->phase == TouchPhase::moved) {
                    it->location = p;
                    return;
                }
                break;
            }
        }
        batch.push_back({finger, phase, p});
    };
    auto& app = Application::shared();
    switch (e.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        Point p{e.tfinger.x * size_.width, e.tfinger.y * size_.height};
        TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::began
                           : e.type == SDL_FINGERUP ? TouchPhase::ended
                                                    : TouchPhase::moved;
        add(fingerKey(e.tfinger.touchId, e.tfinger.fingerId), phase, p);
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
        mouseDown_ = true;
        add(mouseFinger, TouchPhase::began, {double(e.button.x), double(e.button.y)});
        return;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return;
        add(mouseFinger, TouchPhase::moved, {double(e.motion.x), double(e.motion.y)});
        return;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) return;
        mouseDown_ = false;
        add(mouseFinger, TouchPhase::ended, {double(e.button.x), double(e.button.y)});
        return;
    default:
        break;
    }
    // Anything else keeps its order relative to the touches before it.
    flush(batch);
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (e.key.repeat) return;
        std::string chars;
        SDL_Keycode sym = e.key.keysym.sym;
        if (sym > 0 && sym < 128 && std::isprint(int(sym))) chars = std::string(1, char(sym));
        app.deliverPress({e.type == SDL_KEYDOWN ? PressPhase::began : PressPhase::ended,
                          int(e.key.keysym.scancode), chars, uptime()});
        return;
    }
    case SDL_TEXTINPUT:
        deliverTextInput(e.text.text);
        return;
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
        // A wheel turned away from the user (positive y) shows what lies above.
        Point notches = wheelNotches(e.wheel);
        app.deliverScrollWheel(
            {wheelLocation(e.wheel), {notches.x * wheelStep, -notches.y * wheelStep}, uptime()});
        return;
    }
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
        // Some desktops drop "file://" URIs (a text drop may hold several, one per line)
        // rather than paths.
        if (e.drop.file) {
            std::string dropped = e.drop.file;
            SDL_free(e.drop.file);
            if (e.type == SDL_DROPTEXT)
                openFileURLLines(dropped);
            else if (auto path = foundation::pathFromFileURL(dropped))
                app.deliverOpenFile(*path);
        }
        return;
    case SDL_QUIT:
        quit_ = true;
        return;
    case SDL_DISPLAYEVENT:
        if (int(e.display.display) != SDL_GetWindowDisplayIndex(window_)) return;
        if (e.display.event == SDL_DISPLAYEVENT_ORIENTATION)
            app.setStatusBarOrientation(interfaceOrientation(e.display.data1));
        else
            reportOrientation();
        return;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focusedOnce_ = true;
            app.setApplicationState(ApplicationState::active);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            mouseDown_ = false;
            app.cancelAllTouches(uptime());
            if (app.applicationState() == ApplicationState::active)
                app.setApplicationState(ApplicationState::inactive);
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            if (!focusedOnce_) break;
            [[fallthrough]];
        case SDL_WINDOWEVENT_MINIMIZED:
            mouseDown_ = false;
            app.cancelAllTouches(uptime());
            app.setApplicationState(ApplicationState::background);
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            presentAll_ = true;
            if (app.applicationState() == ApplicationState::background)
                app.setApplicationState((SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS)
                                            ? ApplicationState::active
                                            : ApplicationState::inactive);
            Application::setNeedsFrame();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            resized();
            break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            reportOrientation();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // The display lost what the window showed: all of it is handed over again.
            presentAll_ = true;
            Application::setNeedsFrame();
            break;
        default:
            break;
        }
        return;
    default:
        return;
    }
}

Canvas* SdlBackend::frameCanvas(int pixelWidth, int pixelHeight) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    // The framebuffer takes the frame when it has the frame's size and the canvas's pixel layout
    // (native-endian xRGB words); otherwise the frame is drawn apart and converted.
    if (!surface || surface->w != pixelWidth || surface->h != pixelHeight ||
        surface->format->format != SDL_PIXELFORMAT_RGB888 || SDL_LockSurface(surface) != 0)
        return nullptr;
    if (!framebuffer_) framebuffer_ = std::make_unique<Canvas>();
    framebuffer_->wrap(static_cast<unsigned char*>(surface->pixels), surface->w, surface->h, surface->pitch);
    drawing_ = surface;
    return framebuffer_.get();
}

void SdlBackend::present(const Canvas& canvas, const std::vector<cairo_rectangle_int_t>& changed) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    bool inPlace = false;
    if (drawing_) {
        // The frame is in the framebuffer already (data() finishes cairo's drawing).
        inPlace = drawing_ == surface && &canvas == framebuffer_.get() && canvas.data();
        SDL_UnlockSurface(drawing_);
        drawing_ = nullptr;
    }
    if (!surface) return;
    int w = std::min(canvas.pixelWidth(), surface->w), h = std::min(canvas.pixelHeight(), surface->h);
    // Only what changed, unless the window lost what it showed or showed another canvas.
    std::vector<SDL_Rect> rects;
    if (presentAll_ || presented_ != &canvas) {
        rects.push_back({0, 0, w, h});
    } else {
        for (const auto& box : changed) {
            int x0 = std::max(box.x, 0), y0 = std::max(box.y, 0);
            int x1 = std::min(box.x + box.width, w), y1 = std::min(box.y + box.height, h);
            if (x1 > x0 && y1 > y0) rects.push_back({x0, y0, x1 - x0, y1 - y0});
        }
    }
    presentAll_ = false;
    presented_ = &canvas;
    if (!inPlace && !rects.empty()) {
        if (SDL_LockSurface(surface) != 0) return;
        // The canvas holds native-endian xRGB words.
        for (const SDL_Rect& r : rects)
            SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888,
                              canvas.data() + std::ptrdiff_t(r.y) * canvas.stride() + std::ptrdiff_t(r.x) * 4,
                              canvas.stride(), surface->format->format,
                              static_cast<unsigned char*>(surface->pixels) +
                                  std::ptrdiff_t(r.y) * surface->pitch +
                                  std::ptrdiff_t(r.x) * surface->format->BytesPerPixel,
                              surface->pitch);
        SDL_UnlockSurface(surface);
    }
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
    reportFirstPresent();
}

std::vector<std::uint32_t> SdlBackend::screenshot(int& width, int& height) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    width = surface ? surface->w : 0;
    height = surface ? surface->h : 0;
    std::vector<std::uint32_t> pixels(size_t(width) * size_t(height));
    if (!surface || SDL_LockSurface(surface) != 0) return pixels;
    SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                      SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4);
    SDL_UnlockSurface(surface);
    return pixels;
}

} // namespace ui
