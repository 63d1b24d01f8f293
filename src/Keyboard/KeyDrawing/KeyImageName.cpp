/*
 * Picks the key-image size suffix by black-key pixel height: below 280 the smallest, below 700
 * "_small", else none. It then assembles names such as "key_image_1_pressed_top_small".
 */
#include "Keyboard/KeyDrawing/KeyImageName.h"

namespace tessaly {

std::string keyImageSizeSuffix(double blackKeyPixels) {
    if (blackKeyPixels < 280) return smallestKeyImageSuffix;
    if (blackKeyPixels < 700) return "_small";
    return "";
}

std::string keyImageName(int pitchClass, bool pressed, bool top, const std::string& sizeSuffix) {
    return "key_image_" + std::to_string(pitchClass) + (pressed ? "_pressed" : "_normal") +
           (top ? "_top" : "_bottom") + sizeSuffix;
}

} // namespace tessaly
