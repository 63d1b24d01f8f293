#pragma once

#include <string>

namespace tessaly {

// The suffix of the smallest key images.
inline constexpr const char* smallestKeyImageSuffix = "_very_small";

// Size suffix of the key images for black keys this many pixels high.
std::string keyImageSizeSuffix(double blackKeyPixels);
// "key_image_" + pitch class + "_normal"/"_pressed" + "_top"/"_bottom" + size suffix.
std::string keyImageName(int pitchClass, bool pressed, bool top, const std::string& sizeSuffix);

} // namespace tessaly
