#pragma once

#include <functional>
#include <string_view>

namespace foundation {

// The system log: one line per message on standard error unless a sink is installed.
void log(std::string_view message);
// Replaces where log lines go (null restores standard error); for tests and tools.
void setLogSink(std::function<void(std::string_view)> sink);

} // namespace foundation
