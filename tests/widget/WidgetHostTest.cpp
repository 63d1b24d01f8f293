// The built plug-in as the host sees it: loaded with dlopen, driven through its entry point.
#include "WidgetTestSupport.h"

#include "audio/io/AudioSession.h"
#include "foundation/Log.h"
#include "widgetkit/AppIntent.h"
#include "widgetkit/ContainerRelativeShapeView.h"
#include "widgetkit/WidgetHost.h"

#include "tests/TestSupport/TemporaryDirectory.h"
#include "tests/foundation/ManualClockFixture.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>

using widget_testing::advanceWhenSleeping;
using widget_testing::FakeSink;
using widget_testing::runMainUntil;
using widgetkit::WidgetFamily;

namespace {

// Loads the built plug-in afresh for each test on top of the manual clock; a failed load stops the
// test with the loader's message.
class WidgetHostTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        std::string message;
        host = widgetkit::WidgetHost::load(TESSALY_WIDGET_EXTENSION_PATH, &message);
        ASSERT_TRUE(host) << message;
    }

    // Reads the note back from the intent's first parameter value, which is text; std::stoi throws
    // if that value is not a number.
    static int noteOf(const widgetkit::AppIntent& intent) {
        return std::stoi(intent.parameterValues().at(0).second);
    }

    std::unique_ptr<widgetkit::WidgetHost> host;
};

TEST_F(WidgetHostTest, BundleMetadataReachesTheHost) {
    const auto& configuration = host->configuration();
    EXPECT_EQ(configuration.kind(), "PianoWidget");
    EXPECT_EQ(configuration.displayName(), "Piano Widget");
    EXPECT_EQ(configuration.descriptionText(), "Quick Piano Keyboard Widget.");
    EXPECT_EQ(configuration.families(),
              (std::vector<WidgetFamily>{WidgetFamily::accessoryRectangular, WidgetFamily::accessoryInline,
                                         WidgetFamily::systemMedium}));
    // Disabled margins are what let the keys fill the container, as the layout test below checks.
    EXPECT_TRUE(configuration.marginsDisabled());
    ASSERT_EQ(host->extension().intents.size(), 1u);
    EXPECT_EQ(host->extension().intents[0].title, "Play Note");
    // make() builds the intent without a note, so it carries the default 69.
    EXPECT_EQ(noteOf(*host->extension().intents[0].make()), 69);
}

TEST_F(WidgetHostTest, LoadingSomethingElseFailsWithAReason) {
    TemporaryDirectory folder;
    std::string message;
    // load returns null for a path that does not exist and writes a message that names it.
    EXPECT_FALSE(widgetkit::WidgetHost::load(folder / "missing.so", &message));
    EXPECT_NE(message.find("missing.so"), std::string::npos);
}

TEST_F(WidgetHostTest, TimelineIsOneEntryAndNeverReloaded) {
    // present asks the provider for a timeline once, as counted by timelineRequests.
    auto container = host->present(WidgetFamily::systemMedium);
    ASSERT_TRUE(container);
    EXPECT_EQ(host->timelineRequests(), 1);
    // Twelve buttons: seven white and five black keys, notes 60 to 71.
    EXPECT_EQ(widgetkit::WidgetHost::intentButtons(*container).size(), 12u);
    // A day and then thirty more days pass, with due work run each time; the request count staying
    // at one shows that the one-entry timeline brings no reload.
    clock->advance(24 * 3600);
    main().runDue();
    clock->advance(30 * 24 * 3600);
    main().runDue();
    EXPECT_EQ(host->timelineRequests(), 1);
}

TEST_F(WidgetHostTest, UnsupportedFamiliesAreNotShown) {
    EXPECT_FALSE(host->present(WidgetFamily::systemSmall));
    EXPECT_FALSE(host->presentSnapshot(WidgetFamily::systemLarge));
}

// The content fills the container (no margins), 2 points below its top edge, and the outline
// follows the container's rounded shape.
TEST_F(WidgetHostTest, KeysFillTheContainerBelowTwoPointsOfSpace) {
    // Runs for every supported family, so sizes come from each family's traits and not from fixed
    // numbers.
    for (WidgetFamily family : host->configuration().families()) {
        SCOPED_TRACE(widgetkit::name(family));
        auto container = host->present(family);
        auto buttons = widgetkit::WidgetHost::intentButtons(*container);
        ASSERT_EQ(buttons.size(), 12u);
        const ui::Size size = widgetkit::traits(family).size;
        EXPECT_EQ(noteOf(*buttons.front().intent), 60);
        // Keys start 2 points down and take up the rest of the height.
        EXPECT_EQ(buttons.front().frame.minY(), 2);
        EXPECT_NEAR(buttons.front().frame.height(), size.height - 2, 1e-9);
        // buttons[6] is the seventh white key, note 71, because the white keys are listed before
        // the black ones.
        EXPECT_NEAR(buttons[6].frame.maxX(), size.width, 1e-9) << "note 71 ends at the right edge";
    }
}

TEST_F(WidgetHostTest, HostTapsReachTheNotesOfTheirKeys) {
    auto container = host->present(WidgetFamily::systemMedium);
    // Seven white keys share the 329-point width, 47 points each; each tap goes to a key's middle
    // at y 140, below the black keys, which reach down to about 89 points.
    const double white = 329.0 / 7;
    const int whiteNotes[] = {60, 62, 64, 65, 67, 69, 71};
    for (int i = 0; i < 7; ++i) {
        auto intent = widgetkit::WidgetHost::intentAt(*container, {white * i + white / 2, 140});
        ASSERT_TRUE(intent);
        EXPECT_EQ(noteOf(*intent), whiteNotes[i]);
    }
    const int blackNotes[] = {61, 63, 66, 68, 70};
    // Left edges of the black keys in units of a 168-unit octave; scaled to 329 points, 15 gives
    // 29.375, and the tap goes 10 points further in at y 30, inside that black key.
    const int blackUnits[] = {15, 43, 85, 113, 141};
    for (int i = 0; i < 5; ++i) {
        auto intent = widgetkit::WidgetHost::intentAt(*container, {329.0 * blackUnits[i] / 168 + 10, 30});
        ASSERT_TRUE(intent);
        EXPECT_EQ(noteOf(*intent), blackNotes[i]);
    }
}

TEST_F(WidgetHostTest, MissingSampleIsLoggedAndTheHostGoesOn) {
    auto sink = std::make_shared<FakeSink>();
    // The fake sink replaces the sound device for this test only and is removed at the end, as is
    // the log sink.
    audio::PlaybackSink::setShared(sink);
    std::vector<std::string> logged;
    foundation::setLogSink([&](std::string_view line) { logged.emplace_back(line); });
    TemporaryDirectory bundle;
    std::error_code ignored;
    const std::string samples = "Short Samples/Grand Piano/";
    // The bundle holds only a link to note 60's sample, so a tap on any other key finds no sample.
    std::filesystem::create_directories(bundle / samples, ignored);
    std::filesystem::create_symlink(std::string(TESSALY_RESOURCES) + "/" + samples + "60.m4a",
                                    bundle / (samples + "60.m4a"), ignored);
    ScopedEnvironment bundleOverride("TESSALY_BUNDLE", bundle.path());
    auto& runtime = widgetkit::IntentRuntime::shared();

    auto container = host->present(WidgetFamily::systemMedium);
    std::optional<foundation::Error> missing;
    bool missingDone = false;
    // (117, 140) is on note 64, whose sample the bundle lacks; the error reaches the callback and
    // exactly one line is logged.
    host->perform(widgetkit::WidgetHost::intentAt(*container, {117, 140}), [&](const auto& error) {
        missing = error;
        missingDone = true;
    });
    ASSERT_TRUE(runMainUntil([&] { return missingDone; }));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code, -11881);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("Play Note failed"), std::string::npos) << logged[0];

    bool nextDone = false;
    std::optional<foundation::Error> next;
    // (23, 140) is on note 60, the one sample present, which must play normally after the earlier
    // failure.
    host->perform(widgetkit::WidgetHost::intentAt(*container, {23, 140}), [&](const auto& error) {
        next = error;
        nextDone = true;
    });
    ASSERT_TRUE(runMainUntil([&] { return sink->voices.size() == 1; }));
    // Steps 0.5 s to stop the note and then 0.05 s for the completion, each only once the task is
    // asleep.
    ASSERT_TRUE(advanceWhenSleeping(runtime, *clock, 1, 0.5));
    ASSERT_TRUE(runMainUntil([&] { return sink->voices[0].stopped.has_value(); }));
    ASSERT_TRUE(advanceWhenSleeping(runtime, *clock, 1, 0.05));
    ASSERT_TRUE(runMainUntil([&] { return nextDone; }));
    // An empty optional means the performance succeeded.
    EXPECT_FALSE(next);
    EXPECT_TRUE(sink->voices[0].path.ends_with("/60.m4a"));
    EXPECT_FALSE(audio::AudioSession::sharedInstance().isActive());

    // Resets the global sinks so that later tests see neither the fake device nor a log callback
    // whose captured vector is about to be destroyed.
    foundation::setLogSink(nullptr);
    audio::PlaybackSink::setShared(nullptr);
}

// The snapshot of each family: keys in their places, the outline dark along the edges.
TEST_F(WidgetHostTest, SnapshotsDrawTheKeyboardInEveryFamily) {
    TemporaryDirectory folder;
    for (WidgetFamily family : host->configuration().families()) {
        SCOPED_TRACE(widgetkit::name(family));
        auto container = host->presentSnapshot(family);
        const std::string file = folder / (widgetkit::name(family) + ".png");
        std::string message;
        // Writes at scale 2, so the PNG should be twice the family's point size.
        ASSERT_TRUE(widgetkit::WidgetHost::writeSnapshot(*container, file, 2, &message)) << message;

        cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
        const ui::Size size = widgetkit::traits(family).size;
        const int width = cairo_image_surface_get_width(png), height = cairo_image_surface_get_height(png);
        EXPECT_EQ(width, size.width * 2);
        EXPECT_EQ(height, size.height * 2);
        // Turns a point position into pixel coordinates by doubling it, and averages the pixel's
        // red, green and blue bytes into a brightness from 0 to 255.
        auto brightness = [&](double x, double y) {
            auto* row = cairo_image_surface_get_data(png) +
                        static_cast<int>(y * 2) * cairo_image_surface_get_stride(png);
            std::uint32_t pixel = reinterpret_cast<std::uint32_t*>(row)[static_cast<int>(x * 2)];
            return ((pixel >> 16 & 0xff) + (pixel >> 8 & 0xff) + (pixel & 0xff)) / 3;
        };
        // white is the width of one white key; the keyboard starts 2 points down.
        const double white = size.width / 7, keyboardHeight = size.height - 2;
        // 2.5 white keys in is the middle of the third key, E, and 80% down lies below the black
        // keys.
        EXPECT_GT(brightness(white * 2.5, 2 + keyboardHeight * 0.8), 180u) << "the lower part of E";
        // The left edge of C sharp, at 15/168 of the width, plus 0.29 of a white key, 30% down,
        // falls inside the black key.
        EXPECT_LT(brightness(size.width * 15 / 168 + white * 0.29, 2 + keyboardHeight * 0.3), 90u)
            << "C sharp";
        // Half a point in from the left edge lands on the dark outline.
        EXPECT_LT(brightness(0.5, size.height / 2), 40u) << "the outline";
        // Outside the rounded shape the picture is transparent, inside opaque.
        EXPECT_EQ(cairo_image_surface_get_format(png), CAIRO_FORMAT_ARGB32);
        // Indexes pixels directly, not points, and takes the alpha byte from the top of each
        // ARGB32 pixel.
        auto alpha = [&](int x, int y) {
            auto* row = cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png);
            return reinterpret_cast<std::uint32_t*>(row)[x] >> 24;
        };
        // All four corners lie outside the rounded shape and must be fully transparent.
        for (auto [x, y] : {std::pair{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}})
            EXPECT_EQ(alpha(x, y), 0u) << "corner " << x << "," << y;
        EXPECT_EQ(alpha(width / 2, 0), 255u) << "the middle of the top edge";
        EXPECT_EQ(alpha(width / 2, height / 2), 255u) << "the middle";
        cairo_surface_destroy(png);
    }
}

} // namespace
