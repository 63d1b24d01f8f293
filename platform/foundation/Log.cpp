/*
 * Sends each log message either to the installed sink or, as one line on standard error, with a
 * single mutex serializing writing and replacing the sink.
 */
#include "foundation/Log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace foundation {

namespace {
std::mutex mutex;
std::function<void(std::string_view)> currentSink;
} // namespace

void log(std::string_view message) {
    // The lock is held while the sink runs, so a sink must not call log or setLogSink itself.
    std::lock_guard lock(mutex);
    if (currentSink) {
        currentSink(message);
        return;
    }
    std::string line = "Tessaly: " + std::string(message) + "\n";
    std::fputs(line.c_str(), stderr);
}

void setLogSink(std::function<void(std::string_view)> sink) {
    std::lock_guard lock(mutex);
    currentSink = std::move(sink);
}

} // namespace foundation
