#include "foundation/Directories.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

#include "foundation/FileManager.h"
#include "foundation/Path.h"

namespace foundation {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string homeDirectory() {
    std::string home = environment("HOME");
    if (!home.empty()) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/tmp";
}

// An XDG variable counts only when it holds an absolute path.
std::string xdgDirectory(const char* variable, const char* fallbackUnderHome) {
    std::string value = environment(variable);
    if (!value.empty() && value.front() == '/') return value;
    return path::appendingPathComponent(homeDirectory(), fallbackUnderHome);
}

} // namespace

std::string documentsDirectory() {
    std::string root = environment("TESSALY_HOME");
    std::string dir =
        root.empty()
            ? path::appendingPathComponent(xdgDirectory("XDG_DATA_HOME", ".local/share"), "tessaly/Documents")
            : path::appendingPathComponent(root, "Documents");
    files::createDirectory(dir);
    return dir;
}

std::string configDirectory() {
    std::string root = environment("TESSALY_HOME");
    if (!root.empty()) return path::appendingPathComponent(root, "config");
    return path::appendingPathComponent(xdgDirectory("XDG_CONFIG_HOME", ".config"), "tessaly");
}

std::string executableDirectory() {
    // Read once: the running executable does not move, and the bundle's path is asked for per
    // entry when the instrument library is scanned.
    static const std::string directory = [] {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::string(".") : exe.parent_path().string();
    }();
    return directory;
}

} // namespace foundation
