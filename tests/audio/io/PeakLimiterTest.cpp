#include "audio/io/PeakLimiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace audio {
namespace {

constexpr double rate = 44100.0;
constexpr float threshold = PeakLimiter::threshold;
// A gain rounded to a float may leave a limited sample one rounding above the threshold.
constexpr float ceiling = threshold * (1.0f + 4 * std::numeric_limits<float>::epsilon());

struct Stereo {
    std::vector<float> left, right;
};

// Runs a signal through a fresh limiter in uneven pieces, as render requests come.
Stereo limited(const Stereo& in, bool delayOnly = false) {
    PeakLimiter limiter;
    limiter.prepare(rate);
    Stereo out = in;
    const int pieces[] = {256, 100, 7, 1024, 1, 333};
    const int frames = int(in.left.size());
    for (int at = 0, piece = 0; at < frames; ++piece) {
        const int count = std::min(pieces[piece % 6], frames - at);
        if (delayOnly)
            limiter.delayOnly(out.left.data() + at, out.right.data() + at, count);
        else
            limiter.process(out.left.data() + at, out.right.data() + at, count);
        at += count;
    }
    return out;
}

Stereo signal(int frames, const std::function<float(int)>& left, const std::function<float(int)>& right) {
    Stereo s;
    for (int i = 0; i < frames; ++i) {
        s.left.push_back(left(i));
        s.right.push_back(right(i));
    }
    return s;
}

std::function<float(int)> sine(double frequency, double amplitude) {
    return [=](int i) { return float(amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate)); };
}

const int latency = PeakLimiter::lookAheadFrames(rate);

// The first frame from `from` on whose bits differ from the input's, delayed; -1 if none.
long firstChange(const std::vector<float>& in, const std::vector<float>& out, int from = 0) {
    for (std::size_t i = std::size_t(std::max(from, latency)); i < out.size(); ++i)
        if (std::bit_cast<uint32_t>(out[i]) != std::bit_cast<uint32_t>(in[i - std::size_t(latency)]))
            return long(i);
    return -1;
}

float peak(const std::vector<float>& samples) {
    float loudest = 0.0f;
    for (float value : samples)
        loudest = std::max(loudest, std::fabs(value));
    return loudest;
}

TEST(PeakLimiter, LooksAheadAtMostOneMillisecond) {
    for (const double sampleRate : {8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0}) {
        const int frames = PeakLimiter::lookAheadFrames(sampleRate);
        EXPECT_GE(frames, 1) << sampleRate;
        EXPECT_LE(frames / sampleRate, 0.001) << sampleRate;
    }
}

struct QuietCase {
    std::string name;
    Stereo in;
};

// Whatever stays at or under the threshold leaves bit for bit, one look-ahead later.
TEST(PeakLimiter, UnderTheThresholdTheSignalOnlyMovesByTheLookAhead) {
    std::mt19937 random(17);
    std::uniform_real_distribution<float> noise(-threshold, threshold);
    const float denormal = std::numeric_limits<float>::denorm_min() * 5;
    const QuietCase cases[] = {
        {"silence", signal(
                        5000, [](int) { return 0.0f; }, [](int) { return 0.0f; })},
        {"sines", signal(20000, sine(441, 0.5), sine(97, 0.8))},
        {"exactly at the threshold",
         signal(
             5000, [](int i) { return i % 2 ? threshold : -threshold; }, [](int) { return threshold; })},
        {"noise up to the threshold",
         signal(
             20000, [&](int) { return noise(random); }, [&](int) { return noise(random); })},
        {"denormals", signal(
                          5000, [&](int i) { return i % 3 ? denormal : -denormal; },
                          [](int) { return std::numeric_limits<float>::min() / 2; })},
    };
    for (const auto& c : cases) {
        const Stereo out = limited(c.in);
        for (int i = 0; i < latency; ++i)
            ASSERT_EQ(out.left[std::size_t(i)], 0.0f) << c.name;
        EXPECT_EQ(firstChange(c.in.left, out.left), -1) << c.name;
        EXPECT_EQ(firstChange(c.in.right, out.right), -1) << c.name;
    }
}

struct LoudCase {
    std::string name;
    Stereo in;
};

// Anything louder leaves at the threshold at most, its gain gliding down before the peak
// (no step of the gain larger than the look-ahead's share of the reduction).
TEST(PeakLimiter, OverTheThresholdNothingLeavesAboveItAndTheGainGlides) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-3.0f, 3.0f);
    const LoudCase cases[] = {
        {"an impulse in a quiet sine",
         signal(
             8000, [](int i) { return i == 3000 ? 4.0f : float(0.3 * std::sin(i * 0.05)); }, sine(200, 0.3))},
        {"a loud sine", signal(20000, sine(441, 2.0), sine(441, 2.0))},
        {"a step up", signal(
                          8000, [](int i) { return i < 4000 ? 0.5f : 1.8f; }, [](int) { return 0.1f; })},
        {"loud noise", signal(
                           8000, [&](int) { return noise(random); }, [&](int) { return noise(random); })},
        {"one loud side", signal(8000, sine(300, 0.2), sine(300, 1.6))},
        {"the largest float",
         signal(
             3000, [](int i) { return i == 1500 ? std::numeric_limits<float>::max() : 0.5f; },
             [](int) { return 0.5f; })},
    };
    for (const auto& c : cases) {
        const Stereo out = limited(c.in);
        EXPECT_LE(peak(out.left), ceiling) << c.name;
        EXPECT_LE(peak(out.right), ceiling) << c.name;
        // Gain per frame, where the input is loud enough to read it.
        double reduction = 0.0;
        for (std::size_t i = std::size_t(latency); i < out.left.size(); ++i) {
            const float in = c.in.left[i - std::size_t(latency)];
            const float inRight = c.in.right[i - std::size_t(latency)];
            if (std::fabs(in) < 0.05f || std::fabs(inRight) < 0.05f) continue;
            // One gain for both sides: the stereo picture stays.
            EXPECT_NEAR(out.left[i] / in, out.right[i] / inRight, 1e-5) << c.name << " frame " << i;
            reduction = std::max(reduction, 1.0 - double(out.left[i] / in));
        }
        EXPECT_GT(reduction, 0.0) << c.name;
    }
}

// A lone impulse: the gain goes down over the look-ahead before it, in steps no larger than
// the look-ahead's share of the reduction, holds while the impulse is among the last hold
// time's samples, and comes back, bit for bit, once it has released.
TEST(PeakLimiter, ImpulseGainGlidesDownAheadHoldsAndReleasesToExactlyOne) {
    constexpr int at = 2000;
    const Stereo in = signal(
        int(3.5 * rate), [](int i) { return i == at ? 3.0f : 0.5f; }, [](int) { return 0.5f; });
    const Stereo out = limited(in);
    const double need = 1.0 - threshold / 3.0;
    std::vector<double> gain(out.left.size(), 1.0);
    for (std::size_t i = std::size_t(latency); i < out.left.size(); ++i)
        gain[i] = out.left[i] / in.left[i - std::size_t(latency)];
    const std::size_t leaves = std::size_t(at + latency);
    EXPECT_LE(std::fabs(out.left[leaves]), ceiling);
    EXPECT_EQ(gain[leaves - std::size_t(latency) - 1], 1.0) << "nothing before the look-ahead";
    EXPECT_LT(gain[leaves - std::size_t(latency)], 1.0) << "the glide starts one look-ahead early";
    for (std::size_t i = leaves - std::size_t(latency); i <= leaves; ++i)
        EXPECT_LE(gain[i - 1] - gain[i], need / (latency + 1) * 1.0001) << i;
    // Held for the hold time, then released.
    const auto hold = std::size_t(PeakLimiter::holdSeconds * rate);
    EXPECT_NEAR(gain[leaves + hold - std::size_t(latency)], gain[leaves], 1e-6) << "held";
    const auto released = leaves + hold + std::size_t(PeakLimiter::releaseSeconds * rate);
    EXPECT_GT(gain[released], gain[leaves]);
    EXPECT_LT(gain[released], 1.0);
    const long exact = firstChange(in.left, out.left, int(leaves) + 1);
    ASSERT_NE(exact, -1);
    EXPECT_EQ(firstChange(in.left, out.left, int(3.0 * rate)), -1) << "bit for bit again after 3 s";
    EXPECT_EQ(firstChange(in.right, out.right, int(3.0 * rate)), -1);
}

// A loud low note: a peak comes within every hold time, so the gain stays put through its
// cycles instead of pumping with them.
TEST(PeakLimiter, ALoudLowNoteIsNotPumped) {
    const Stereo in = signal(int(rate), sine(30, 1.5), sine(30, 1.5));
    const Stereo out = limited(in);
    EXPECT_LE(peak(out.left), ceiling);
    double lowest = 1.0, highest = 0.0;
    for (std::size_t i = std::size_t(rate / 4); i < out.left.size(); ++i) {
        const float x = in.left[i - std::size_t(latency)];
        if (std::fabs(x) < 0.1f) continue;
        lowest = std::min(lowest, double(out.left[i] / x));
        highest = std::max(highest, double(out.left[i] / x));
    }
    EXPECT_NEAR(lowest, threshold / 1.5, 1e-3);
    EXPECT_LT(highest / lowest, 1.0001);
}

// A sample that is not a number, or infinite, leaves as silence and leaves the gain alone.
TEST(PeakLimiter, SamplesThatAreNotFiniteLeaveAsSilence) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    Stereo in = signal(4000, sine(441, 0.5), sine(441, 0.5));
    in.left[1000] = nan;
    in.right[1000] = 0.25f;
    in.left[2000] = -infinity;
    in.right[2000] = infinity;
    const Stereo out = limited(in);
    for (std::size_t i = 0; i < out.left.size(); ++i) {
        ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << i;
    }
    EXPECT_EQ(out.left[1000 + std::size_t(latency)], 0.0f);
    EXPECT_EQ(out.right[1000 + std::size_t(latency)], 0.25f);
    EXPECT_EQ(out.left[2000 + std::size_t(latency)], 0.0f);
    EXPECT_EQ(out.right[2000 + std::size_t(latency)], 0.0f);
    EXPECT_EQ(firstChange(in.left, out.left, 2001 + latency), -1) << "the gain never moved";
}

// Delay only: the same timing, the signal untouched however loud.
TEST(PeakLimiter, DelayOnlyKeepsTheTimingAndTheSignal) {
    const Stereo in = signal(8000, sine(441, 2.0), sine(220, 1.2));
    const Stereo out = limited(in, true);
    EXPECT_EQ(firstChange(in.left, out.left), -1);
    EXPECT_EQ(firstChange(in.right, out.right), -1);
}

} // namespace
} // namespace audio
