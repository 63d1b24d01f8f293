#include "audio/io/OutputFade.h"
#include "audio/io/AudioEngine.h"
#include "audio/io/OfflineDriver.h"

#include "DeviceFake.h"
#include "SineNode.h"
#include "tests/TestSupport/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace audio {
namespace {

using tessaly::test::waitFor;
using testing::DeviceFake;
using testing::SineNode;

constexpr double rate = 44100.0;
constexpr double frequency = 441.0;
constexpr double amplitude = 0.5;
constexpr double fiveMilliseconds = 0.005 * rate;

// The largest change between neighbouring samples in [from, to).
double largestStep(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    double largest = 0.0;
    for (std::size_t i = from + 1; i < to; ++i)
        largest = std::max(largest, double(std::fabs(samples[i] - samples[i - 1])));
    return largest;
}

// Where the silence that ends [from, to) begins.
std::size_t silenceBefore(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    while (to > from && samples[to - 1] == 0.0f)
        --to;
    return to;
}

// Plays a sine on a device that is reopened for a new buffer length, then goes away and comes
// back by itself, then is stopped. Where the engine closes the device the sound fades to
// silence within 5 ms first; where a device opens in the middle of the sound it fades in; and
// nowhere does the output step further than the sine itself does from sample to sample, except
// where the device that went away cut it.
TEST(OutputFade, ReopeningTheDeviceFadesOutAndInInsteadOfClicking) {
    auto device = std::make_shared<DeviceFake>();
    AudioEngine engine(device, {rate, 256});
    auto node = std::make_shared<SineNode>(frequency, amplitude);
    engine.setOutputNode(node);
    ASSERT_TRUE(engine.start());
    auto playFor = [&](int buffers) {
        const int from = device->buffers();
        ASSERT_TRUE(waitFor([&] { return device->buffers() >= from + buffers; }));
    };
    playFor(10);
    engine.setFormat({rate, 512});
    playFor(10);
    device->reopenOnItsOwn();
    playFor(10);
    engine.stop();

    const std::vector<float> played = device->played();
    const std::vector<std::size_t> closed = device->closedAt();
    ASSERT_EQ(closed.size(), 3u);
    EXPECT_EQ(device->forbiddenCalls(), 0) << tessaly::test::lastForbiddenCall();
    const double sineStep = amplitude * 2 * std::numbers::pi * frequency / rate;
    // A fade multiplies the sine by a falling gain: a little more than the sine's own step.
    const double allowedStep = sineStep * 1.05;

    // Up to the first close the output is the node's sine one look-ahead later, bit for bit,
    // until the fade: its gain only falls, and reaches silence within 5 ms.
    const auto latency = std::size_t(engine.latencyFrames());
    const std::size_t silent = silenceBefore(played, 0, closed[0]);
    std::size_t fadeFrom = latency;
    while (fadeFrom < silent && std::bit_cast<uint32_t>(played[fadeFrom]) ==
                                    std::bit_cast<uint32_t>(node->expected(0, int64_t(fadeFrom - latency))))
        ++fadeFrom;
    EXPECT_GT(fadeFrom, 5 * 256u) << "full level until the reopen";
    EXPECT_LT(fadeFrom, silent);
    EXPECT_LE(double(silent - fadeFrom), fiveMilliseconds);
    double gain = 1.0;
    for (std::size_t i = fadeFrom; i < silent; ++i) {
        const double sine = node->expected(0, int64_t(i - latency));
        if (std::fabs(sine) < 0.05) continue;
        EXPECT_LE(played[i] / sine, gain + 1e-6) << i;
        gain = played[i] / sine;
    }
    EXPECT_LE(largestStep(played, 0, closed[1]), allowedStep);

    // The device that came back by itself starts from silence and rises smoothly.
    EXPECT_LT(std::fabs(played[closed[1]]), 0.01);
    EXPECT_LE(largestStep(played, closed[1], played.size()), allowedStep);
    // The last stop also fades out within 5 ms of the last full-level peak.
    const std::size_t end = silenceBefore(played, closed[1], closed[2]);
    EXPECT_LT(end, closed[2]);
    float lastPeak = 0.0f;
    const auto cycle = std::size_t(rate / frequency);
    for (std::size_t i = end - std::size_t(fiveMilliseconds) - cycle; i < end; ++i)
        lastPeak = std::max(lastPeak, std::fabs(played[i]));
    EXPECT_GT(lastPeak, 0.99 * amplitude);
}

// A driver that renders only when asked has nothing playing to fade: across a reopen its
// output stays the node's, bit for bit.
TEST(OutputFade, AnOfflineRenderIsNotFaded) {
    auto driver = std::make_shared<OfflineDriver>();
    AudioEngine engine(driver, {rate, 256});
    auto node = std::make_shared<SineNode>(frequency, amplitude);
    engine.setOutputNode(node);
    ASSERT_TRUE(engine.start());
    const auto first = driver->render(2000);
    engine.setFormat({rate, 512});
    const auto second = driver->render(2000);
    const auto latency = std::size_t(engine.latencyFrames());
    for (std::size_t i = latency; i < 2000; ++i) {
        ASSERT_EQ(first[0][i], node->expected(0, int64_t(i - latency))) << i;
        ASSERT_EQ(second[0][i], node->expected(0, int64_t(2000 + i - latency))) << i;
    }
}

// The fade on its own: a raised cosine of at most 5 ms that ends in exact silence and counts
// the silent passes after it; a fade-in rises back to exactly the signal.
TEST(OutputFade, FadesInPassesAndCountsTheSilentOnes) {
    OutputFade fade;
    fade.prepare(rate, false);
    std::vector<float> left(256, 1.0f), right(256, -1.0f);
    EXPECT_FALSE(fade.beginPass());
    fade.apply(left.data(), right.data(), 256);
    fade.endPass();
    EXPECT_EQ(left, std::vector<float>(256, 1.0f)) << "untouched until asked";

    fade.requestFadeOut();
    std::fill(left.begin(), left.end(), 1.0f);
    EXPECT_FALSE(fade.beginPass());
    fade.apply(left.data(), right.data(), 100);
    fade.apply(left.data() + 100, right.data() + 100, 156);
    fade.endPass();
    const auto fadeFrames = std::size_t(OutputFade::fadeSeconds * rate);
    EXPECT_LE(double(fadeFrames), fiveMilliseconds);
    for (std::size_t i = 1; i < fadeFrames; ++i)
        ASSERT_LT(left[i], left[i - 1]) << i;
    EXPECT_EQ(left[fadeFrames - 1], 0.0f);
    EXPECT_EQ(*std::max_element(left.begin() + std::ptrdiff_t(fadeFrames), left.end()), 0.0f);
    EXPECT_EQ(fade.silentPassesAfterFadeOut(), 0) << "the pass that faded was not silent";

    std::fill(left.begin(), left.end(), 1.0f);
    fade.beginPass();
    fade.apply(left.data(), right.data(), 256);
    fade.endPass();
    EXPECT_EQ(fade.silentPassesAfterFadeOut(), 1);
    EXPECT_EQ(*std::max_element(left.begin(), left.end()), 0.0f);

    fade.requestFadeIn();
    std::fill(left.begin(), left.end(), 1.0f);
    EXPECT_TRUE(fade.beginPass());
    fade.apply(left.data(), right.data(), 256);
    EXPECT_GT(left[0], 0.0f);
    EXPECT_LT(left[0], 0.001f);
    for (std::size_t i = 1; i < fadeFrames; ++i)
        ASSERT_GT(left[i], left[i - 1]) << i;
    EXPECT_EQ(left[fadeFrames - 1], 1.0f);
    EXPECT_EQ(left.back(), 1.0f);
}

} // namespace
} // namespace audio
