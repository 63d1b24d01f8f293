#pragma once

#include <memory>

namespace ui {

class Application;
class ApplicationDelegate;

// Program entry: installs the application object and its delegate, opens the desktop window,
// lets the delegate build its window in didFinishLaunching, hands the files named on the
// command line over as opened files, and runs the main loop until the window is closed.
// Returns the process exit status.
int applicationMain(int argc, char** argv, std::shared_ptr<Application> application,
                    std::shared_ptr<ApplicationDelegate> delegate);

} // namespace ui
