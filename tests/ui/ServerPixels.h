#pragma once

#include <cstdint>
#include <vector>

// What the X server shows in the newest SDL window: its pixels as opaque xRGB words, read back
// from the server rather than from the pixels SDL hands it. Empty without an X11 window.
std::vector<std::uint32_t> shownByServer(int& width, int& height);
