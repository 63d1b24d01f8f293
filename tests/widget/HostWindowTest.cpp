// The host's window (SDL's offscreen video driver stands in for a display).
#include "HostWindow.h"
#include "WidgetTestSupport.h"

#include "ui/Application.h"
#include "widgetkit/WidgetHost.h"

#include "tests/foundation/ManualClockFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

using widget_testing::FakeSink;
using widget_testing::runMainUntil;

namespace {

// A real X window when there is a display (borderlessness is up to the window system); else the
// off-screen driver.
class HostWindowTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        const char* display = std::getenv("DISPLAY");
        // X11 is used only when DISPLAY is set and non-empty.
        x11 = display && *display;
        ::setenv("SDL_VIDEODRIVER", x11 ? "x11" : "offscreen", 1);
    }
    // Performances a failed test left running end here, not in a hang at exit.
    void TearDown() override {
        // Cancelling and then waiting for zero active performances makes sure no playback outlives
        // the test. Clearing the shared sink keeps the next test from seeing this one's voices.
        auto& runtime = widgetkit::IntentRuntime::shared();
        runtime.cancelAll();
        runMainUntil([&] { return runtime.activePerformances() == 0; });
        audio::PlaybackSink::setShared(nullptr);
        ManualClockTest::TearDown();
    }
    bool x11 = false;
};

TEST_F(HostWindowTest, ShowsTheWidgetBorderlessAndPerformsTappedKeys) {
    auto sink = std::make_shared<FakeSink>();
    audio::PlaybackSink::setShared(sink);
    std::string message;
    auto host = widgetkit::WidgetHost::load(TESSALY_WIDGET_EXTENSION_PATH, &message);
    ASSERT_TRUE(host) << message;
    auto window = HostWindow::open(*host, widgetkit::WidgetFamily::accessoryRectangular, &message);
    ASSERT_TRUE(window) << message;
    window->runOnce(false);
    // Borderlessness is checked only on X11; the offscreen driver is not asked.
    if (x11) {
        EXPECT_TRUE(window->isBorderless());
    }

    int width = 0, height = 0;
    auto pixels = window->screenshot(width, height);
    ASSERT_EQ(width, 160);
    ASSERT_EQ(height, 72);
    // Pixels are row-major, width per row. Brightness is the mean of the three low bytes of each
    // pixel.
    auto brightness = [&](int x, int y) {
        std::uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
        return ((p >> 16 & 0xff) + (p >> 8 & 0xff) + (p & 0xff)) / 3;
    };
    // At 160 points, a white key is 160 / 7 ≈ 22.9 wide, so x 57 falls in the third white key, E.
    // C sharp starts at 160 × 15 / 168 ≈ 14.3, is ≈ 13.3 wide and 72 × 0.57 ≈ 41 high, so (18, 20)
    // is on it.
    EXPECT_GT(brightness(57, 64), 180u) << "E";
    EXPECT_LT(brightness(18, 20), 90u) << "C sharp";

    // A touch that lands on C and lifts on E taps neither key.
    auto& runtime = widgetkit::IntentRuntime::shared();
    // The touch begins on C at x 10, then moves to E and ends there. A key must see both the start
    // and the end of a touch to fire.
    ui::Application::shared().deliverTouches({{1, ui::TouchPhase::began, {10, 64}}}, foundation::now());
    ui::Application::shared().deliverTouches({{1, ui::TouchPhase::moved, {57, 64}}}, foundation::now());
    ui::Application::shared().deliverTouches({{1, ui::TouchPhase::ended, {57, 64}}}, foundation::now());
    EXPECT_EQ(runtime.activePerformances(), 0);

    ui::Application::shared().deliverTouches({{1, ui::TouchPhase::began, {57, 64}}}, foundation::now());
    ui::Application::shared().deliverTouches({{1, ui::TouchPhase::ended, {57, 64}}}, foundation::now());
    // A tap on E plays one voice, whose sample path is named after note 64.
    ASSERT_TRUE(runMainUntil([&] { return sink->voices.size() == 1; }));
    EXPECT_TRUE(sink->voices[0].path.ends_with("/64.m4a"));

    // Cancelling must stop the running voice, not merely drop the performance.
    runtime.cancelAll();
    ASSERT_TRUE(runMainUntil([&] { return runtime.activePerformances() == 0; }));
    EXPECT_TRUE(sink->voices[0].stopped);
    audio::PlaybackSink::setShared(nullptr);
}

TEST_F(HostWindowTest, RefusesAFamilyTheWidgetDoesNotSupport) {
    std::string message;
    auto host = widgetkit::WidgetHost::load(TESSALY_WIDGET_EXTENSION_PATH, &message);
    ASSERT_TRUE(host) << message;
    EXPECT_FALSE(HostWindow::open(*host, widgetkit::WidgetFamily::systemLarge, &message));
    // The refusal message names the rejected family.
    EXPECT_NE(message.find("systemLarge"), std::string::npos);
}

} // namespace
