#pragma once

#include <cstdint>
#include <vector>

// What the X server shows in the newest SDL window: its pixels as opaque xRGB words, read back
// from the server rather than from the pixels SDL hands it. Empty without an X11 window.
std::vector<std::uint32_t> shownByServer(int& width, int& height);

// Whether the X server shows the newest SDL window: mapped, so that what is drawn into it stays
// (mapping clears it to its background). Asks the server to keep the window's pixels while other
// windows (of tests running beside) lie over it. False without an X11 window.
bool shownOnServer();
