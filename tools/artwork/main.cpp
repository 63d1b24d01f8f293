// Draws every named image of the application into <output>/<name>@2x.png (two pixels per point, as
// the image loader reads that suffix) and lists the point sizes in <output>/Assets.txt; or, with
// --icons, the application's icon into a hicolor icon theme folder.
#include "Asset.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using tessaly::artwork::Asset;
using tessaly::artwork::Canvas;

namespace {

bool makeFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), error.message().c_str());
    return !error;
}

// Writes the application's icon as <theme>/<N>x<N>/apps/tessaly.png at each size (pixels).
int writeIcons(const std::filesystem::path& theme, const std::vector<int>& sizes) {
    for (int size : sizes) {
        const std::string folderName = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path folder = theme / folderName / "apps";
        if (!makeFolder(folder)) return 1;
        Canvas canvas(double(size) / Canvas::pixelScale, double(size) / Canvas::pixelScale);
        tessaly::artwork::drawAppIcon(canvas);
        if (!canvas.writePng(folder / "tessaly.png")) {
            std::fprintf(stderr, "cannot write %s\n", (folder / "tessaly.png").c_str());
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--icons") {
        std::vector<int> sizes;
        for (int i = 3; i < argc; ++i)
            sizes.push_back(std::atoi(argv[i]));
        if (std::all_of(sizes.begin(), sizes.end(), [](int size) { return size >= 2 && size % 2 == 0; }))
            return writeIcons(argv[2], sizes);
    }
    if (argc != 2) {
        std::fprintf(
            stderr, "usage: %s OUTPUT_DIR\n       %s --icons HICOLOR_THEME_DIR SIZE...  (even pixel sizes)\n",
            argv[0], argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    if (!makeFolder(out)) return 1;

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
