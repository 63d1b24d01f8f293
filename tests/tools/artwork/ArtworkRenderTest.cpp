// The key images as the screen shows them: one octave laid out like a keyboard row, stretched by
// image views and composited by the headless renderer.
#include "foundation/Clock.h"
#include "ui/Animator.h"
#include "ui/Application.h"
#include "ui/HeadlessBackend.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/MainLoop.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A row 200 points tall with white keys 60 points wide. The black keys reach 57% down, which is
// 114 points.
constexpr double rowHeight = 200, whiteWidth = 60, blackHeight = rowHeight * 0.57;
// The left edge of each pitch class in 24ths of a white key: the white keys sit at multiples of 24
// and a black key is 14 units wide.
constexpr double keyUnits[12] = {0, 15, 24, 43, 48, 72, 85, 96, 113, 120, 141, 144};

bool isBlack(int pc) {
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

// Rec. 709 weights on the red, green and blue bytes of a packed pixel, giving 0 to 1; alpha is
// ignored.
double luminance(unsigned argb) {
    return (0.2126 * ((argb >> 16) & 255) + 0.7152 * ((argb >> 8) & 255) + 0.0722 * (argb & 255)) / 255;
}

class ArtworkRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed manual clock, a fresh animator, no shared application and an empty image cache
        // keep each test from seeing state left by another.
        foundation::setClock(std::make_shared<foundation::ManualClock>(1000.0));
        ui::Animator::shared().reset();
        ui::Application::setShared(nullptr);
        ui::Image::clearCache();
        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 7 * whiteWidth, rowHeight));
        window->makeKeyAndVisible();
        window->setBackgroundColor(ui::Color::black());
        // Scale 2, so the 420 by 200 point window renders into 840 by 400 pixels.
        backend = std::make_unique<ui::HeadlessBackend>(ui::Size{7 * whiteWidth, rowHeight}, 2);
        loop = std::make_unique<ui::MainLoop>(*backend, window);
    }
    void TearDown() override {
        // The loop holds the backend and the window, so it is released before the shared
        // application and the clock are cleared.
        loop.reset();
        ui::Application::setShared(nullptr);
        foundation::setClock(nullptr);
    }

    // One octave from C, white keys behind black ones, `pressed` pitch classes in their pressed look.
    void layOutOctave(std::initializer_list<int> pressed) {
        // 114 points of black key at scale 2 is 228 pixels: the smallest images serve it.
        const std::string suffix = "_very_small";
        // White keys are added first, so the black ones, added later, are drawn over them.
        for (bool black : {false, true})
            for (int pc = 0; pc < 12; ++pc) {
                if (isBlack(pc) != black) continue;
                const std::string look =
                    std::find(pressed.begin(), pressed.end(), pc) != pressed.end() ? "_pressed" : "_normal";
                const std::string base = "key_image_" + std::to_string(pc) + look;
                // For example, F# at 85 units starts at 60 × 85 / 24 = 212.5 points.
                const double x = whiteWidth * keyUnits[pc] / 24;
                if (black) {
                    // A black key is 14/24 of a white key, 35 points wide and 114 tall.
                    add(base + "_top" + suffix, {x, 0, whiteWidth * 14 / 24, blackHeight});
                } else {
                    add(base + "_top" + suffix, {x, 0, whiteWidth, blackHeight});
                    // The lower part fills the 86 points from the black-key height to the bottom
                    // of the row.
                    add(base + "_bottom" + suffix, {x, blackHeight, whiteWidth, rowHeight - blackHeight});
                }
            }
        loop->drawFrame();
    }
    void add(const std::string& name, ui::Rect frame) {
        auto image = ui::Image::named(name);
        // A failing ASSERT here leaves only add; layOutOctave goes on to the next key.
        ASSERT_TRUE(image) << name;
        auto view = std::make_shared<ui::ImageView>(image);
        view->setFrame(frame);
        window->addSubview(view);
    }
    // Points become pixels by doubling, matching the backend's scale of 2.
    double at(double x, double y) const { return luminance(loop->canvas().pixel(int(x * 2), int(y * 2))); }

    std::shared_ptr<ui::Window> window;
    std::unique_ptr<ui::HeadlessBackend> backend;
    std::unique_ptr<ui::MainLoop> loop;
};

TEST_F(ArtworkRenderTest, KeysShowIvoryWhiteKeysBlackKeysAndDarkSeams) {
    layOutOctave({});
    // The middle of every white key's lower part is ivory, the middle of every black key dark.
    for (int pc = 0; pc < 12; ++pc) {
        SCOPED_TRACE(pc);
        const double x = whiteWidth * keyUnits[pc] / 24;
        if (isBlack(pc))
            EXPECT_LT(at(x + whiteWidth * 7 / 24, blackHeight / 2), 0.3);
        else
            EXPECT_GT(at(x + whiteWidth / 2, rowHeight * 0.8), 0.85);
    }
    // Neighbouring white keys are parted by a dark seam.
    EXPECT_LT(at(whiteWidth * 3, rowHeight * 0.8), 0.5);
}

TEST_F(ArtworkRenderTest, UpperAndLowerPartsOfAWhiteKeyJoinWithoutALine) {
    layOutOctave({});
    // These samples lie inside C, and at the middles of E (120 to 180) and G (240 to 300).
    for (double x : {whiteWidth * 0.3, whiteWidth * 2.5, whiteWidth * 4.5}) {
        SCOPED_TRACE(x);
        const double above = at(x, blackHeight - 2), join = at(x, blackHeight),
                     below = at(x, blackHeight + 2);
        EXPECT_NEAR(join, above, 0.05);
        EXPECT_NEAR(join, below, 0.05);
    }
}

TEST_F(ArtworkRenderTest, PressedKeysAreVisiblyDarker) {
    layOutOctave({4, 6});
    const double normalWhite = at(whiteWidth * 0.5, rowHeight * 0.8);
    const double pressedWhite = at(whiteWidth * 2.5, rowHeight * 0.8); // E
    EXPECT_LT(pressedWhite, normalWhite - 0.08);
    // The middles of C# and F#, at (15 + 7) / 24 and (85 + 7) / 24 of a white width, sampled near
    // the bottom of the black key.
    const double normalBlack = at(whiteWidth * (15 + 7) / 24, blackHeight * 0.9);
    const double pressedBlack = at(whiteWidth * (85 + 7) / 24, blackHeight * 0.9); // F#
    EXPECT_LT(pressedBlack, normalBlack - 0.03);
}

} // namespace
