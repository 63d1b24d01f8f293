/*
 * Reads back from the X server what it shows in the newest SDL window, which tests compare with
 * the frames they drew. newestWindow finds that window and its X11 handles, and both public
 * functions start from it and give up without one. shownOnServer asks the server to keep the
 * window's contents under other windows and reports whether the window is viewable. shownByServer
 * reads its current picture pixel by pixel.
 */
#include "ServerPixels.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The X11 side of the newest SDL window; false without one.
bool newestWindow(SDL_SysWMinfo& info) {
    SDL_Window* newest = nullptr;
    // The window with the highest ID below 1024 counts as the newest; null when none exists.
    for (Uint32 id = 1; id < 1024; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) newest = w;
    // SDL_GetWindowWMInfo needs the version filled in first.
    SDL_VERSION(&info.version);
    // Non-X11 drivers, such as the off-screen one, give false.
    return newest && SDL_GetWindowWMInfo(newest, &info) && info.subsystem == SDL_SYSWM_X11;
}

} // namespace

bool shownOnServer() {
    SDL_SysWMinfo info;
    if (!newestWindow(info)) return false;
    // Its pixels are kept when other windows (other tests') come over it.
    XSetWindowAttributes keep;
    keep.backing_store = Always;
    XChangeWindowAttributes(info.info.x11.display, info.info.x11.window, CWBackingStore, &keep);
    // XSync makes the server apply the attribute change before the map state is read.
    XSync(info.info.x11.display, False);
    XWindowAttributes attributes;
    XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes);
    return attributes.map_state == IsViewable;
}

std::vector<std::uint32_t> shownByServer(int& width, int& height) {
    std::vector<std::uint32_t> pixels;
    SDL_SysWMinfo info;
    if (!newestWindow(info)) return pixels;
    Display* display = info.info.x11.display;
    // Flushes pending drawing so the read-back includes the latest frame.
    XSync(display, False);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, info.info.x11.window, &attributes);
    // On failure these stay as the caller set them and an empty vector returns.
    width = attributes.width;
    height = attributes.height;
    XImage* image =
        XGetImage(display, info.info.x11.window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(std::uint32_t(XGetPixel(image, x, y)) | 0xFF000000u);
    XDestroyImage(image);
    return pixels;
}
