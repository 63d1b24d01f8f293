#pragma once

#include "ui/Backend.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct SDL_Surface;
struct SDL_Window;
union SDL_Event;

namespace ui {

struct TouchChange;
class Window;

// A desktop window through SDL2: fingers of a touch screen (SDL_FINGER*) and the mouse (as one
// more finger) become touches, the mouse wheel and a touchpad's two-finger scroll (SDL_MOUSEWHEEL,
// with SDL's precise steps) become wheel scrolls for the view under the pointer, key presses
// become presses, dropped files are opened, and focus and minimising drive the application's life
// cycle. Frames are copied to the window's surface without waiting for the display, so input is
// never held back by a frame.
class SdlBackend : public Backend {
public:
    // Null when SDL cannot open a window (no display).
    static std::unique_ptr<SdlBackend> open(const std::string& title, Size size);
    ~SdlBackend() override;

    Size size() const override { return size_; }
    double scale() const override { return scale_; }
    void pumpInput(double timeout) override;
    void wake() override;
    Canvas* frameCanvas(int pixelWidth, int pixelHeight) override;
    void present(const Canvas& canvas, const std::vector<cairo_rectangle_int_t>& changed) override;
    double refreshRate() const override { return refreshRate_; }
    bool quitRequested() const override { return quit_; }

    // Keeps the window's size in step with the application's window.
    void attach(std::shared_ptr<Window> window);
    // Pixels of what the window shows now (ARGB, row by row), read back from its surface.
    std::vector<std::uint32_t> screenshot(int& width, int& height);

private:
    SdlBackend() = default;
    void handle(const SDL_Event& event, std::vector<TouchChange>& batch);
    void flush(std::vector<TouchChange>& batch);
    void resized();
    // Tells the application which way up the window's display stands now.
    void reportOrientation();

    SDL_Window* window_ = nullptr;
    Size size_;
    double scale_ = 1;
    double refreshRate_ = 60;
    bool quit_ = false;
    bool mouseDown_ = false;
    // Whether the window has had the focus once: window managers unmap and map a new window
    // while setting it up, and only a window hidden after that has gone out of sight.
    bool focusedOnce_ = false;
    std::uint32_t wakeEvent_ = 0;
    std::shared_ptr<Window> attached_;
    // The window's framebuffer as a canvas, and the surface held locked while a frame is drawn.
    std::unique_ptr<Canvas> framebuffer_;
    SDL_Surface* drawing_ = nullptr;
    // The canvas last presented, and whether the window must be shown whole next time (a new
    // window, or one the display uncovered or lost).
    const Canvas* presented_ = nullptr;
    bool presentAll_ = true;
};

} // namespace ui
