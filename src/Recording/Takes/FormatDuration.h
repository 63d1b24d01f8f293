#pragma once

#include <string>

namespace tessaly {

// "m:ss", or "h:mm:ss" from an hour on, of a duration rounded to whole seconds; "0:00" for a
// value that is not finite.
std::string formatDuration(double seconds);

} // namespace tessaly
