/*
 * Writes a library of instruments for the chooser to list. A few generated JPEG pictures are
 * written once into a pictures folder beside the documents folder; each instrument folder then
 * gets a one-byte 60.wav, an instrument.json with its title and details, and one of those
 * pictures, linked or copied. Instruments share pictures by index modulo their count, so 300
 * instruments need only six encodes.
 */
#include "ChooserLibrary.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <vector>

namespace bench {

namespace {

namespace fs = std::filesystem;

constexpr int distinctPictures = 6;

// A photograph-like picture: a sky-to-ground gradient, soft discs of colour and fine grain, so that
// it compresses as a photograph does rather than as a flat fill.
bool writePicture(const std::string& path, int width, int height, int variant) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, false, 8, width, height);
    if (!pixbuf) return false;
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    // A linear congruential generator seeded by variant gives each picture its own repeatable
    // grain.
    unsigned noise = 12345u + unsigned(variant) * 7919u;
    const double cx[3] = {0.3 + 0.07 * variant, 0.65, 0.5}, cy[3] = {0.35, 0.55 - 0.04 * variant, 0.8};
    for (int y = 0; y < height; ++y) {
        guchar* row = pixels + y * stride;
        const double v = double(y) / height;
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width;
            double r = 90 + 120 * v + 25 * variant, g = 120 + 60 * std::sin(6 * u + variant),
                   b = 200 - 110 * v;
            for (int k = 0; k < 3; ++k) {
                const double d = std::hypot(u - cx[k], (v - cy[k]) * 0.66);
                // Each of three discs fades as exp(-60 d²): at d 0.1 the glow is exp(-0.6), about
                // 0.55; disc k adds most to colour channel k.
                const double glow = std::exp(-d * d * 60);
                r += glow * (k == 0 ? 120 : 30);
                g += glow * (k == 1 ? 110 : 20);
                b += glow * (k == 2 ? 130 : 10);
            }
            noise = noise * 1664525u + 1013904223u;
            // The top 8 bits of the state, 0 to 255, become a grain from -12 to +12 added to all
            // three channels alike.
            const double grain = double(noise >> 24) / 255.0 * 24 - 12;
            auto clamp = [](double c) { return guchar(std::lround(std::fmin(255, std::fmax(0, c)))); };
            row[3 * x] = clamp(r + grain);
            row[3 * x + 1] = clamp(g + grain);
            row[3 * x + 2] = clamp(b + grain);
        }
    }
    // gdk_pixbuf_savev takes null-ended lists of option keys and values; here JPEG quality 90.
    const char* keys[] = {"quality", nullptr};
    const char* values[] = {"90", nullptr};
    GError* error = nullptr;
    const bool saved = gdk_pixbuf_savev(pixbuf, path.c_str(), "jpeg", const_cast<char**>(keys),
                                        const_cast<char**>(values), &error);
    if (error) g_error_free(error);
    g_object_unref(pixbuf);
    return saved;
}

} // namespace

bool writeChooserLibrary(const std::string& documents, int count, int pictureWidth, int pictureHeight) {
    std::error_code error;
    const fs::path pictures = fs::path(documents).parent_path() / "pictures";
    fs::create_directories(pictures, error);
    for (int variant = 0; variant < distinctPictures; ++variant)
        if (!writePicture((pictures / (std::to_string(variant) + ".jpg")).string(), pictureWidth,
                          pictureHeight, variant))
            return false;
    for (int i = 0; i < count; ++i) {
        char title[32];
        // %03d gives titles such as "Instrument 007".
        std::snprintf(title, sizeof title, "Instrument %03d", i);
        const fs::path folder = fs::path(documents) / title;
        fs::create_directories(folder, error);
        if (error) return false;
        std::ofstream(folder / "60.wav").put('\0');
        std::ofstream(folder / "instrument.json")
            << "{\"title\": \"" << title << "\", \"details\": \"A sampled instrument, number " << i << "\"}";
        const fs::path picture = pictures / (std::to_string(i % distinctPictures) + ".jpg");
        // A hard link avoids writing the picture again for each instrument; where linking fails
        // the picture is copied, and only a failed copy stops the writing.
        fs::create_hard_link(picture, folder / "picture.jpg", error);
        if (error) fs::copy_file(picture, folder / "picture.jpg", error);
        if (error) return false;
    }
    return true;
}

} // namespace bench
