#pragma once

#include "widgetkit/WidgetFamily.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class MainLoop;
class SdlBackend;
class Window;
} // namespace ui

namespace widgetkit {
class WidgetHost;
class WidgetContainerView;
} // namespace widgetkit

// The widget as a small borderless desktop window of its family's size (the desktop has no
// home screen): a tap on a key performs the key's intent; the window stays until closed.
class HostWindow {
public:
    // Null, with *message filled, when no window can be opened or the family is not supported.
    static std::unique_ptr<HostWindow> open(widgetkit::WidgetHost& host, widgetkit::WidgetFamily family,
                                            std::string* message);
    ~HostWindow();

    // Runs until the window is closed, then lets running performances finish.
    void run();
    // One pass of the run loop.
    void runOnce(bool mayWait);

    bool isBorderless() const;
    std::vector<std::uint32_t> screenshot(int& width, int& height);

private:
    HostWindow() = default;

    std::unique_ptr<ui::SdlBackend> backend_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<widgetkit::WidgetContainerView> container_;
    std::unique_ptr<ui::MainLoop> loop_;
    std::uint32_t windowId_ = 0;
};
