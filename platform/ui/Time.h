#pragma once

namespace ui {

// Seconds of up-time on the process clock (foundation::clock()): touch and event timestamps,
// animations, the display link.
double uptime();

// Seconds since 1 January 2001 (the absolute reference date), moving with the same clock so
// that a test stepping a manual clock steps this too.
double absoluteTime();

} // namespace ui
