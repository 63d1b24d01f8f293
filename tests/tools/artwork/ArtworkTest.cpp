// Checks the images drawn at build time: every name the application loads is there, with sizes the
// key views and screens can use, and the looks differ where the player must see a difference.
#include "ui/Image.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string assetsDir() {
    return TESSALY_ASSETS_DIR;
}

struct Rgba {
    double r, g, b, a;
};

// Owns one cairo image surface loaded from a PNG file. The unique_ptr lets it be moved but not
// copied, and it releases the surface with cairo_surface_destroy.
class Png {
public:
    // A named image of the application.
    explicit Png(const std::string& name) : Png(assetsDir() + "/" + name + "@2x.png", 0) {}
    // Takes the path as given, without the assets folder or the @2x suffix.
    static Png atPath(const std::string& path) { return Png(path, 0); }

    // A failed load is reported through the surface's status rather than a null pointer, so
    // callers check ok before reading sizes or pixels.
    bool ok() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_.get()); }
    int height() const { return cairo_image_surface_get_height(surface_.get()); }

    // Un-premultiplied colour of one pixel, each channel 0 to 1.
    Rgba at(int x, int y) const {
        // Rows are stride bytes apart, which can be more than four times the width.
        const unsigned char* row =
            cairo_image_surface_get_data(surface_.get()) + y * cairo_image_surface_get_stride(surface_.get());
        // Reads the pixel as one native 32-bit word, with alpha in the top byte and the colour
        // bytes already multiplied by alpha.
        const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
        const double a = (p >> 24) / 255.0;
        if (a == 0) return {0, 0, 0, 0};
        // Dividing by alpha undoes the premultiplication: a stored red of 64 at alpha 128 gives
        // about 0.5.
        return {((p >> 16) & 255) / 255.0 / a, ((p >> 8) & 255) / 255.0 / a, (p & 255) / 255.0 / a, a};
    }
    static double luminance(Rgba c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

    // Mean luminance of the opaque pixels.
    double meanLuminance() const {
        double sum = 0, count = 0;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) {
                const Rgba c = at(x, y);
                // Pixels under 0.99 alpha, such as antialiased edges and soft shadows, are left
                // out, so they do not darken the mean. An image with no opaque pixel gives 0.
                if (c.a < 0.99) continue;
                sum += luminance(c);
                count += 1;
            }
        return count > 0 ? sum / count : 0;
    }

private:
    // The unused int parts this constructor from the public one that takes a name, since both take
    // a string.
    Png(const std::string& path, int)
        : surface_(cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy) {}

    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface_;
};

bool isBlack(int pitchClass) {
    return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

// From the lowest resolution to the highest; the size test relies on this order when it expects
// heights to grow.
const char* const suffixes[] = {"_very_small", "_small", ""};

std::string keyName(int pitchClass, const std::string& look, const std::string& part,
                    const std::string& suffix) {
    // For example, 1, pressed, top and _small give key_image_1_pressed_top_small.
    return "key_image_" + std::to_string(pitchClass) + "_" + look + "_" + part + suffix;
}

// Each suffix gives 7 white keys × 2 parts × 2 looks plus 5 black tops × 2 looks, which is 38.
// Three suffixes make 114, and 19 other images follow.
std::vector<std::string> allNames() {
    std::vector<std::string> names;
    for (const char* suffix : suffixes)
        for (int pc = 0; pc < 12; ++pc)
            for (const char* look : {"normal", "pressed"}) {
                names.push_back(keyName(pc, look, "top", suffix));
                if (!isBlack(pc)) names.push_back(keyName(pc, look, "bottom", suffix));
            }
    for (const char* name :
         {"SustainPedal", "Scrollbar", "MenuHandle", "LogoBlack", "Curls", "BackButton", "CheckmarkChecked",
          "CheckmarkUnchecked", "DisclosureIndicator", "InstrumentShadow", "EmptyInstrumentImage",
          "DeleteButtonRound", "PlayBigButton", "PauseBigButton", "PlayButton", "PauseButton", "ShareButton",
          "DeleteButton", "Knob"})
        names.push_back(name);
    return names;
}

// Point sizes from the list written next to the images.
std::map<std::string, std::pair<double, double>> listedSizes() {
    std::map<std::string, std::pair<double, double>> sizes;
    std::ifstream in(assetsDir() + "/Assets.txt");
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with # are skipped. Each other line reads as name, width,
        // height, and a repeated name keeps its last sizes. A missing file gives an empty map.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name;
        double w = 0, h = 0;
        fields >> name >> w >> h;
        sizes[name] = {w, h};
    }
    return sizes;
}

TEST(ArtworkTest, EveryNamedImageExistsAtTwoPixelsPerListedPoint) {
    const auto names = allNames();
    EXPECT_EQ(names.size(), 114u + 19u);
    const auto sizes = listedSizes();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Png png(name);
        ASSERT_TRUE(png.ok());
        // Checked before sizes.at, which would throw for a name the list lacks.
        ASSERT_TRUE(sizes.count(name));
        EXPECT_GT(png.width(), 0);
        EXPECT_GT(png.height(), 0);
        EXPECT_EQ(png.width(), 2 * sizes.at(name).first);
        EXPECT_EQ(png.height(), 2 * sizes.at(name).second);
    }
}

TEST(ArtworkTest, TheImageLoaderSeesTheListedPointSizes) {
    const auto sizes = listedSizes();
    for (const std::string& name : allNames()) {
        SCOPED_TRACE(name);
        // The loader reports sizes in points, not in the pixels of the @2x file.
        auto image = ui::Image::named(name);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size().width, sizes.at(name).first);
        EXPECT_EQ(image->size().height, sizes.at(name).second);
    }
}

TEST(ArtworkTest, KeyImagesFitTheKeysAndTheResolutionTheirSuffixServes) {
    // Suffixes are chosen by the black-key height in pixels: below 280, below 700, from 700 up.
    const int leastTopHeight[] = {280, 700, 700};
    int previousTop = 0;
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(suffixes[s]);
        const int top = Png(keyName(0, "normal", "top", suffixes[s])).height();
        EXPECT_GE(top, leastTopHeight[s]);
        EXPECT_GT(top, previousTop);
        previousTop = top;
        // The C top sets the white-key width that every other key of this suffix is compared with.
        const int whiteWidth = Png(keyName(0, "normal", "top", suffixes[s])).width();
        for (int pc = 0; pc < 12; ++pc)
            for (const char* look : {"normal", "pressed"}) {
                SCOPED_TRACE(keyName(pc, look, "top", suffixes[s]));
                Png upper(keyName(pc, look, "top", suffixes[s]));
                EXPECT_EQ(upper.height(), top);
                if (isBlack(pc)) {
                    // 14/24 is about 0.583.
                    EXPECT_NEAR(double(upper.width()) / whiteWidth, 14.0 / 24.0, 0.02);
                    continue;
                }
                EXPECT_EQ(upper.width(), whiteWidth);
                Png lower(keyName(pc, look, "bottom", suffixes[s]));
                EXPECT_EQ(lower.width(), whiteWidth);
                // The two parts keep the 57 : 43 split of a row, so stretching them keeps the key whole.
                EXPECT_NEAR(double(lower.height()) / top, 43.0 / 57.0, 0.01);
            }
    }
}

// Black keys have no bottom part, so only their tops are compared.
TEST(ArtworkTest, WhiteKeysAreLightBlackKeysDarkAndPressedKeysVisiblyDarker) {
    for (const char* suffix : suffixes)
        for (int pc = 0; pc < 12; ++pc)
            for (const char* part : {"top", "bottom"}) {
                if (isBlack(pc) && std::string(part) == "bottom") continue;
                SCOPED_TRACE(keyName(pc, "normal", part, suffix));
                const double normal = Png(keyName(pc, "normal", part, suffix)).meanLuminance();
                const double pressed = Png(keyName(pc, "pressed", part, suffix)).meanLuminance();
                if (isBlack(pc)) {
                    EXPECT_LT(normal, 0.3);
                } else {
                    EXPECT_GT(normal, 0.7);
                }
                // Pressed must be darker by at least 0.03 for both white and black keys.
                EXPECT_LT(pressed, normal - 0.03);
            }
}

TEST(ArtworkTest, WhiteKeyHalvesMeetWithoutASeam) {
    for (const char* suffix : suffixes)
        for (int pc : {0, 2, 4, 5, 7, 9, 11})
            for (const char* look : {"normal", "pressed"}) {
                SCOPED_TRACE(keyName(pc, look, "top", suffix));
                Png upper(keyName(pc, look, "top", suffix));
                Png lower(keyName(pc, look, "bottom", suffix));
                for (double fraction : {0.3, 0.5, 0.7}) {
                    const int x = int(upper.width() * fraction);
                    // The last row of the upper part is compared with the first row of the lower
                    // part, at 30%, 50% and 70% across.
                    const Rgba a = upper.at(x, upper.height() - 1), b = lower.at(x, 0);
                    EXPECT_NEAR(a.a, b.a, 0.01);
                    EXPECT_NEAR(Png::luminance(a), Png::luminance(b), 0.02);
                }
            }
}

TEST(ArtworkTest, ScrollbarPictureShowsOneOctaveFromC) {
    Png strip("Scrollbar");
    ASSERT_TRUE(strip.ok());
    // Key centres along the octave, in 168ths of its width; black keys cover the upper part only.
    const double centres[12] = {7.5, 22, 36, 50, 60, 78.5, 92, 108.5, 120, 132.5, 148, 156};
    for (int pc = 0; pc < 12; ++pc) {
        SCOPED_TRACE(pc);
        const int x = int(strip.width() * centres[pc] / 168);
        if (isBlack(pc)) {
            // Black keys are sampled 30% down, where only they cover the strip; white keys are
            // sampled at 90%.
            EXPECT_LT(Png::luminance(strip.at(x, strip.height() * 3 / 10)), 0.35);
        } else {
            EXPECT_GT(Png::luminance(strip.at(x, strip.height() * 9 / 10)), 0.75);
        }
    }
}

TEST(ArtworkTest, AppIconShowsKeysInARoundedSquareAtEveryThemeSize) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        Png icon = Png::atPath(std::string(TESSALY_ICON_THEME_DIR) + "/" + folder + "/apps/tessaly.png");
        ASSERT_TRUE(icon.ok());
        EXPECT_EQ(icon.width(), size);
        EXPECT_EQ(icon.height(), size);
        // The four corners must be fully transparent.
        const int last = size - 1;
        for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
            EXPECT_EQ(icon.at(x, y).a, 0) << "corner " << x << "," << y << " is outside the rounded square";
        // The case is dark; the middle white key (D) shows ivory below the black keys.
        EXPECT_LT(Png::luminance(icon.at(size / 2, size / 10)), 0.35);
        EXPECT_GT(Png::luminance(icon.at(size / 2, size * 3 / 4)), 0.75);
        // Below 32 pixels the black key is too narrow for one sampled pixel to land on it
        // reliably.
        if (size >= 32) { // the C sharp is two pixels wide at 16
            EXPECT_LT(Png::luminance(icon.at(int(size * 0.37), int(size * 0.4))), 0.35);
        }
    }
}

TEST(ArtworkTest, TileShadowStretchesCleanlyBetweenItsCaps) {
    Png shadow("InstrumentShadow");
    ASSERT_TRUE(shadow.ok());
    // Cap insets of 40 points need more than 80 points each way, and a uniform middle to stretch.
    ASSERT_GT(shadow.width(), 160);
    ASSERT_GT(shadow.height(), 160);
    const Rgba centre = shadow.at(shadow.width() / 2, shadow.height() / 2);
    // Sampling starts 80 pixels in, past a 40-point cap at 2 pixels per point, stops as far from
    // the far edge, and checks every fourth pixel.
    for (int y = 80; y < shadow.height() - 80; y += 4)
        for (int x = 80; x < shadow.width() - 80; x += 4)
            EXPECT_NEAR(shadow.at(x, y).a, centre.a, 0.01);
    // The stretched middle must be visibly shaded, not empty, while the corner stays transparent.
    EXPECT_GT(centre.a, 0.1);
    EXPECT_EQ(shadow.at(0, 0).a, 0);
}

} // namespace
