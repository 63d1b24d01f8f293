/*
 * Writes diagnostic lines to stderr behind a process-wide switch and trims the source path down to
 * its file name.
 */
#include "audio/Log.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace audio {

namespace {
std::atomic<bool> logEnabled{true};

// Gives the text after the last slash, so "src/audio/Log.cpp" becomes "Log.cpp"; a path with no
// slash comes back whole.
std::string_view fileName(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}
} // namespace

void log(std::string_view message, std::source_location where) {
    if (!logEnabled.load(std::memory_order_relaxed)) return;
    const auto file = fileName(where.file_name());
    // The views are printed with %.*s by their length, because a string_view need not end in a
    // null.
    std::fprintf(stderr, "%.*s:%s:%u %.*s\n", static_cast<int>(file.size()), file.data(),
                 where.function_name(), static_cast<unsigned>(where.line()), static_cast<int>(message.size()),
                 message.data());
}

void setLogEnabled(bool enabled) {
    logEnabled.store(enabled, std::memory_order_relaxed);
}

bool isLogEnabled() {
    return logEnabled.load(std::memory_order_relaxed);
}

} // namespace audio
