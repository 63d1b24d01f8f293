#pragma once

#include <source_location>
#include <string_view>

namespace audio {

// The audio framework's diagnostic log: one line on stderr naming the source
// file, the function and the line. On by default.
void log(std::string_view message, std::source_location where = std::source_location::current());

void setLogEnabled(bool enabled);
bool isLogEnabled();

} // namespace audio
