#include "tests/Keyboard/KeyboardFixture.h"
#include "tests/ui/PixelChannels.h"
#include "ui/HeadlessBackend.h"
#include "ui/MainLoop.h"
#include "ui/Screen.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace tessaly {
namespace {

// Two rows of the real key images at scale 2 with colour labels, three fingers down (one on a black
// key), rendered by the headless back-end and kept as "keyboard_two_rows.png" in the test's folder.
class KeyboardScreenshotTest : public KeyboardFixture {
protected:
    void SetUp() override {
        KeyboardFixture::SetUp();
        sound = std::make_shared<RecordingSound>(true);
        KeyboardSound::setCurrent(sound);
        Settings::setKeyLabelType(KeyLabelType::colorEach);
        Settings::setWhiteKeysOnScreen(8);
        backend = std::make_unique<ui::HeadlessBackend>(ui::Size{800, 403}, 2);
        window->setFrame({0, 0, 800, 403});
        window->setBackgroundColor(ui::Color::black());
        loop = std::make_unique<ui::MainLoop>(*backend, window);
    }
    void TearDown() override {
        loop.reset();
        ui::Screen::main().configure({1024, 768}, 1);
        KeyboardFixture::TearDown();
    }
    unsigned at(double x, double y) const { return loop->canvas().pixel(int(x * 2), int(y * 2)); }

    std::unique_ptr<ui::HeadlessBackend> backend;
    std::unique_ptr<ui::MainLoop> loop;
};

TEST_F(KeyboardScreenshotTest, TwoRowsWithLabelsAndPressedKeys) {
    makeKeyboard(2, 800);
    settle();
    down(1, {150, 150}); // D4 in the top row
    step(0.2);
    down(2, {375, 60}); // F#4
    step(0.2);
    down(3, {450, 350}); // G3 in the bottom row
    settle();
    loop->drawFrame();
    ASSERT_TRUE(loop->canvas().writePng("keyboard_two_rows.png"));
    EXPECT_GT(std::filesystem::file_size("keyboard_two_rows.png"), 10000u);

    // The touches reached the sampler front.
    EXPECT_EQ(sound->take(), (std::vector<std::string>{"play 62 0.9", "play 66 0.9", "play 55 0.9"}));
    for (int note : {62, 66, 55})
        EXPECT_TRUE(Sampler::shared().currentlyPlayedNote[std::size_t(note)]) << note;

    // Pressed keys look darker than their neighbours at rest, white and black.
    EXPECT_LT(brightness(at(150, 190)), brightness(at(50, 190)) - 30);
    EXPECT_LT(brightness(at(450, 393)), brightness(at(550, 393)) - 30);
    EXPECT_NE(at(380, 60), at(480, 60));
    // The white keys at rest are light, black keys dark, the gap between the rows black.
    EXPECT_GT(brightness(at(250, 180)), 600);
    EXPECT_LT(brightness(at(480, 60)), 200);
    EXPECT_EQ(brightness(at(400, 201.5)), 0);
    // C4's label on its octave colour (179, 233, 203), left of the text; C3's below on (186, 233, 179).
    const unsigned c4 = at(23, 150), c3 = at(23, 353);
    EXPECT_NEAR(channel(c4, 16), 179, 3);
    EXPECT_NEAR(channel(c4, 8), 233, 3);
    EXPECT_NEAR(channel(c4, 0), 203, 3);
    EXPECT_NEAR(channel(c3, 16), 186, 3);
    EXPECT_NEAR(channel(c3, 0), 179, 3);
}

} // namespace
} // namespace tessaly
