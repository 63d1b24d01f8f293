#pragma once

// Reading the pixels of a drawn frame (premultiplied ARGB words of ui::Canvas::pixel).

inline int channel(unsigned argb, int shift) {
    return int((argb >> shift) & 0xff);
}

// Red, green and blue added: 0 for black, 765 for white.
inline int brightness(unsigned argb) {
    return channel(argb, 16) + channel(argb, 8) + channel(argb, 0);
}
