// Draws every named image of the application into <output>/<name>@2x.png (two pixels per point, as
// the image loader reads that suffix) and lists the point sizes in <output>/Assets.txt.
#include "Asset.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using tessaly::artwork::Asset;
using tessaly::artwork::Canvas;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code error;
    std::filesystem::create_directories(out, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", out.c_str(), error.message().c_str());
        return 1;
    }

    std::vector<Asset> assets = tessaly::artwork::keyAssets();
    for (auto* more : {tessaly::artwork::controlAssets, tessaly::artwork::screenAssets})
        for (Asset& asset : more())
            assets.push_back(std::move(asset));

    // The list is written last, so its presence means every image is there.
    std::string index = "# name width height (points; each PNG holds " + std::to_string(Canvas::pixelScale) +
                        " pixels per point)\n";
    for (const Asset& asset : assets) {
        Canvas canvas(asset.width, asset.height);
        asset.draw(canvas);
        const std::filesystem::path file =
            out / (asset.name + "@" + std::to_string(Canvas::pixelScale) + "x.png");
        if (!canvas.writePng(file)) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
        char line[256];
        std::snprintf(line, sizeof line, "%s %g %g\n", asset.name.c_str(), asset.width, asset.height);
        index += line;
    }
    std::ofstream(out / "Assets.txt") << index;
    // Drop the font caches the logo's text filled, so leak checkers see a clean exit.
    cairo_debug_reset_static_data();
    FcFini();
    return 0;
}
