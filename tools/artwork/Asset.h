#pragma once

#include "Canvas.h"

#include <functional>
#include <string>
#include <vector>

namespace tessaly::artwork {

// One named image: its size in points and how to draw it.
struct Asset {
    std::string name;
    double width;
    double height;
    std::function<void(Canvas&)> draw;
};

std::vector<Asset> keyAssets();
std::vector<Asset> controlAssets();
std::vector<Asset> screenAssets();

// The application's icon, filling the square canvas.
void drawAppIcon(Canvas& canvas);

} // namespace tessaly::artwork
