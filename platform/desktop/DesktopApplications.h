#pragma once

#include <optional>
#include <string>
#include <vector>

namespace desktop {

// An application that the desktop's database offers for a kind of file ("Open With").
struct DesktopApplication {
    // Its desktop file id, e.g. "org.example.Player.desktop".
    std::string id;
    // Its name as menus show it.
    std::string name;

    friend bool operator==(const DesktopApplication&, const DesktopApplication&) = default;
};

// The applications registered for the content type ("audio/midi"), the default one first, as the
// desktop database knows them now (desktop files under $XDG_DATA_HOME and $XDG_DATA_DIRS).
std::vector<DesktopApplication> applicationsForContentType(const std::string& contentType);

// Starts the application with the file; the reason, in the desktop's words, when it could not.
std::optional<std::string> openWithApplication(const DesktopApplication& application,
                                               const std::string& path);

// Shows the file selected in its folder: the file manager is asked over D-Bus
// (org.freedesktop.FileManager1.ShowItems); when none answers, the folder is opened with the
// desktop's application for folders. The reason when neither worked. It may wait seconds for a
// file manager to start: call it off the main thread.
std::optional<std::string> showInFileManager(const std::string& path);

} // namespace desktop
