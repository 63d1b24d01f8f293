/*
 * Starts the program: installs the application object and its delegate, opens a desktop window
 * through the SDL back-end, and runs launching. The delegate builds the key window during
 * launching, so the window must be read afterwards and then attached. Files named on the command
 * line are delivered before the application becomes active. The main loop runs until it returns,
 * and then the application moves to the background and terminates.
 */
#include "ui/ApplicationMain.h"

#include "ui/Application.h"
#include "ui/MainLoop.h"
#include "ui/SdlBackend.h"
#include "ui/Window.h"

#include "foundation/FileURL.h"

#include <SDL.h>
#include <cstdio>

namespace ui {

int applicationMain(int argc, char** argv, std::shared_ptr<Application> application,
                    std::shared_ptr<ApplicationDelegate> delegate) {
    Application::setShared(application);
    auto& app = Application::shared();
    app.setDelegate(std::move(delegate));
    // A landscape window; the user may resize it.
    auto backend = SdlBackend::open("Tessaly", {1280, 720});
    if (!backend) {
        std::fprintf(stderr, "Tessaly: cannot open a window: %s\n", SDL_GetError());
        return 1;
    }
    // The back-end is already open here, so a delegate that builds its window during launching
    // finds a display to size against.
    app.finishLaunching();
    auto window = app.keyWindow();
    if (!window) {
        std::fprintf(stderr, "Tessaly: the application made no window\n");
        return 1;
    }
    backend->attach(window);
    // Paths named on the command line (a desktop may pass "file://" URIs instead).
    for (int i = 1; i < argc; ++i)
        if (auto path = foundation::pathFromFileURL(argv[i])) app.deliverOpenFile(*path);
    app.setApplicationState(ApplicationState::active);
    MainLoop loop(*backend, window);
    loop.run();
    app.setApplicationState(ApplicationState::background);
    app.terminate();
    return 0;
}

} // namespace ui
