// tessaly-widget-host as a program: its commands' output, its snapshots, and a tap that plays the
// note's sample through SDL's disk audio driver.
#include "audio/AudioFile.h"
#include "audio/io/PeakLimiter.h"

#include "tests/TestSupport/ProcessRun.h"
#include "tests/TestSupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace {

// Reads the whole file as bytes; if the file cannot be opened, nothing is streamed and the result
// is an empty string.
std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs the host with extra environment settings ("NAME=value").
process_run::Outcome host(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment = {}) {
    // Prefixes the command with env, so the NAME=value settings apply only to this child, followed
    // by the host path and its arguments.
    std::vector<std::string> command = {"env"};
    command.insert(command.end(), environment.begin(), environment.end());
    command.push_back(TESSALY_WIDGET_HOST);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return process_run::run(command);
}

// The strongest period between the lags, by autocorrelation.
double dominantFrequency(const std::vector<float>& samples, double sampleRate, int minLag, int maxLag) {
    // Tries each lag from minLag to maxLag and keeps the one whose sum of products of the signal
    // with itself shifted by that lag is largest; that lag is the period in samples. For example,
    // at 44100 Hz a lag of 134 gives about 329 Hz.
    int best = minLag;
    double bestScore = -1e300;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double score = 0;
        for (size_t i = 0; i + lag < samples.size(); ++i)
            score += double(samples[i]) * samples[i + lag];
        // Ties keep the smaller lag, since only a strictly greater score replaces the best.
        if (score > bestScore) bestScore = score, best = lag;
    }
    return sampleRate / best;
}

TEST(WidgetHostProcessTest, InfoNamesTheBundleItsFamiliesAndItsIntent) {
    // Runs the real host binary and compares its whole --info output, line for line.
    auto result = host({"--info"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "kind: PianoWidget\n"
                             "name: Piano Widget\n"
                             "description: Quick Piano Keyboard Widget.\n"
                             "families: accessoryRectangular accessoryInline systemMedium\n"
                             "intent: Play Note (Note: integer)\n");
}

TEST(WidgetHostProcessTest, LayoutListsEveryKeysNoteAndFrame) {
    // Each line gives a key's intent and its frame as x, y, width and height in points; the seven
    // white keys, 47 wide each, come before the five narrower black keys.
    auto result = host({"--layout", "systemMedium"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "Play Note, Note 60: 0 2 47 153\n"
                             "Play Note, Note 62: 47 2 47 153\n"
                             "Play Note, Note 64: 94 2 47 153\n"
                             "Play Note, Note 65: 141 2 47 153\n"
                             "Play Note, Note 67: 188 2 47 153\n"
                             "Play Note, Note 69: 235 2 47 153\n"
                             "Play Note, Note 71: 282 2 47 153\n"
                             "Play Note, Note 61: 29.375 2 27.4167 87.21\n"
                             "Play Note, Note 63: 84.2083 2 27.4167 87.21\n"
                             "Play Note, Note 66: 166.458 2 27.4167 87.21\n"
                             "Play Note, Note 68: 221.292 2 27.4167 87.21\n"
                             "Play Note, Note 70: 276.125 2 27.4167 87.21\n");
}

TEST(WidgetHostProcessTest, SnapshotWritesAPngOfEachFamily) {
    TemporaryDirectory scratch;
    const struct {
        const char* family;
        int width, height;
    } families[] = {
        {"systemMedium", 658, 310}, {"accessoryRectangular", 320, 144}, {"accessoryInline", 468, 52}};
    for (const auto& f : families) {
        SCOPED_TRACE(f.family);
        const std::string file = scratch / (std::string(f.family) + ".png");
        EXPECT_EQ(host({"--snapshot", f.family, file}).status, 0);
        cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(png), f.width);
        EXPECT_EQ(cairo_image_surface_get_height(png), f.height);
        // The first 32-bit pixel is the top-left corner; in Cairo's ARGB32 layout its top byte is
        // alpha.
        const auto* corner = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(png));
        EXPECT_EQ(*corner >> 24, 0u) << "the corner lies outside the widget's rounded shape";
        cairo_surface_destroy(png);
    }
}

TEST(WidgetHostProcessTest, RefusesWhatItCannotDo) {
    TemporaryDirectory scratch;
    // Status 1 is expected for an unsupported family, an unknown family, a tap away from any key
    // and a missing extension; status 2 is expected for --snapshot with its arguments missing.
    auto unsupported = host({"--snapshot", "systemSmall", scratch / "small.png"});
    EXPECT_EQ(unsupported.status, 1);
    EXPECT_NE(unsupported.errors.find("does not support the family systemSmall"), std::string::npos);
    EXPECT_EQ(host({"--layout", "hugeFamily"}).status, 1);
    // x 400 lies past the 329-point width of systemMedium, so no key is hit.
    EXPECT_EQ(host({"--tap", "systemMedium", "400", "10"}).status, 1) << "no key there";
    EXPECT_EQ(host({"--snapshot"}).status, 2);
    // TESSALY_WIDGET_EXTENSION points the host at a plug-in file that does not exist, and the
    // error must name that file.
    auto noExtension = host({"--info"}, {"TESSALY_WIDGET_EXTENSION=" + scratch / "none.so"});
    EXPECT_EQ(noExtension.status, 1);
    EXPECT_NE(noExtension.errors.find("none.so"), std::string::npos);
}

// The tapped key's sample goes through SDL's audio device (the disk driver writes what the device
// plays to a file) and into the WAV file, sample for sample as decoded, for about half a second.
TEST(WidgetHostProcessTest, TapPlaysTheNotesSampleThroughTheSoundDevice) {
    TemporaryDirectory scratch;
    const std::string wav = scratch / "tap.wav", raw = scratch / "device.raw";
    // The point (117, 140) lies on the third white key, note 64 (x from 94 to 141), and the disk
    // driver writes what the device plays to the raw file.
    auto result = host({"--tap", "systemMedium", "117", "140", "--out", wav},
                       {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw});
    ASSERT_EQ(result.status, 0) << result.errors;
    EXPECT_NE(result.output.find("Performing note intent 64\n"), std::string::npos);
    EXPECT_NE(result.output.find("Deactivating audio session from intent\n"), std::string::npos);

    auto tapFile = audio::AudioFile::open(wav);
    ASSERT_TRUE(tapFile);
    auto tap = tapFile->readChannels();
    ASSERT_TRUE(tap);
    // The tap recording's length in seconds, frames divided by sample rate.
    const double seconds = double(tapFile->frameCount()) / tapFile->sampleRate();
    // Half a second of the one-second sample, as far as real time allows on a busy machine: it
    // played for a good part of that, and was stopped well before the sample's end.
    EXPECT_GT(seconds, 0.3);
    EXPECT_LT(seconds, 0.9);

    auto sampleFile =
        audio::AudioFile::open(std::string(TESSALY_RESOURCES) + "/Short Samples/Grand Piano/64.m4a");
    ASSERT_TRUE(sampleFile);
    auto sample = sampleFile->readChannels();
    ASSERT_TRUE(sample);
    // Compares at most 0.4 s of 44100 Hz frames (17640), or fewer if the recording is shorter, so
    // the loop never reads past the tap.
    const size_t compared = std::min<size_t>(size_t(tapFile->frameCount()), size_t(0.4 * 44100));
    float difference = 0;
    for (size_t i = 0; i < compared; ++i)
        difference = std::max(difference, std::abs((*tap)[0][i] - (*sample)[0][i]));
    EXPECT_LT(difference, 1e-6f);
    // Skips the first 0.1 s (4410 frames) and analyses 8192 frames; lags 80 to 200 cover about 220
    // to 551 Hz at 44100 Hz.
    const std::vector<float> middle((*tap)[0].begin() + 4410, (*tap)[0].begin() + 4410 + 8192);
    // The tolerance of 3% either side of 329.63 Hz accepts about 319.7 to 339.5 Hz.
    EXPECT_NEAR(dominantFrequency(middle, 44100, 80, 200), 329.63, 329.63 * 0.03) << "E4";

    // The device got the same stream, one look-ahead of the output limiter later: 32-bit float
    // stereo frames.
    const std::string device = contents(raw);
    // The limiter delays the stream by its look-ahead, so device frame i + latency should match
    // tap frame i.
    const size_t latency = size_t(audio::PeakLimiter::lookAheadFrames(44100));
    // Each device frame holds two floats, left and right, so the byte count is divided by 8.
    const size_t deviceFrames = device.size() / (2 * sizeof(float));
    EXPECT_GE(deviceFrames, size_t(0.3 * 44100));
    const auto* frames = reinterpret_cast<const float*>(device.data());
    float deviceDifference = 0;
    for (size_t i = 0; i + latency < std::min(compared, deviceFrames); ++i)
        deviceDifference = std::max(deviceDifference, std::abs(frames[2 * (i + latency)] - (*tap)[0][i]));
    EXPECT_LT(deviceDifference, 1e-6f);
}

TEST(WidgetHostProcessTest, TapOnANoteWithoutSampleLogsTheErrorAndFails) {
    TemporaryDirectory scratch;
    // An empty bundle leaves no sample for the tapped note, and SDL's dummy driver needs no sound
    // hardware.
    auto result = host({"--tap", "systemMedium", "117", "140"},
                       {"TESSALY_BUNDLE=" + scratch.path(), "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("Play Note failed"), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find("-11881"), std::string::npos) << result.errors;
}

TEST(WidgetHostProcessTest, DesktopEntryStartsTheHost) {
    // The desktop entry's Exec line must name exactly the host binary these tests run.
    const std::string entry = contents(TESSALY_DESKTOP_ENTRY);
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(entry.find("Exec=" + std::string(TESSALY_WIDGET_HOST) + "\n"), std::string::npos);
    EXPECT_NE(entry.find("Name=Piano Widget\n"), std::string::npos);
    // desktop-file-validate must be on the path; its output is shown if it rejects the entry.
    const auto validation = process_run::run({"desktop-file-validate", TESSALY_DESKTOP_ENTRY});
    EXPECT_EQ(validation.status, 0) << validation.output;
}

} // namespace
