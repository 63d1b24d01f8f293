/*
 * Checks that the batched filter routines give exactly what the per-filter ones give.
 * filterSideBySide takes StereoFilterRun entries, each holding a left filter, a right filter,
 * interleaved input and output, and a count, and must match calling process on each filter alone,
 * bit for bit, including the filter state left behind. setParametersSideBySide takes
 * FilterSettings entries and must match setParameters on each filter; a filter whose settings are
 * already held is left untouched, and this is reported through each entry's computed flag.
 */
#include "Sound/Engine/VoiceLowPassFilter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace tessaly {
namespace {

// Input and output arrays hold maxRun stereo frames, left and right interleaved.
constexpr int maxRun = VoiceLowPassFilter::maxRun;

struct LaneCase {
    double rate, cutoff, resonance;
    int count;
};

// Left and right lanes of runs of several lengths and settings, each run's two lanes one
// after the other: a full group, groups cut short by a change of length, single runs.
const LaneCase laneCases[] = {
    {44100.0, 12.0, 0.1, 16},   {48000.0, 30.0, 1.0, 16},    {48000.0, 1000.0, 0.5, 16},
    {96000.0, 200.0, 3.0, 16},  {48000.0, 23000.0, 0.1, 16}, {44100.0, 40000.0, 10.0, 16},
    {48000.0, 440.0, 0.25, 16}, {48000.0, 5000.0, 2.0, 16},  {44100.0, 800.0, 0.7, 16},
    {44100.0, 60.0, 4.0, 16},   {48000.0, 150.0, 0.3, 5},    {48000.0, 9000.0, 1.5, 5},
    {48000.0, 2500.0, 0.2, 1},  {44100.0, 3000.0, 0.5, 1},
};
constexpr size_t laneCount = std::size(laneCases);
constexpr size_t runCount = laneCount / 2;

// Samples are indexed from the start of the whole run, so the step lasts 300 samples. The high
// tone at 0.4 of the rate lies close to Nyquist.
float inputAt(size_t lane, int sample) {
    // A step, then a tone near the cutoff and a high one.
    const LaneCase& c = laneCases[lane];
    const double t = sample / c.rate;
    return static_cast<float>((sample < 300 ? 0.8 : 0.0) + 0.5 * std::sin(2.0 * M_PI * c.cutoff * t) +
                              0.3 * std::sin(2.0 * M_PI * 0.4 * c.rate * t));
}

TEST(FilterSideBySideTest, EachLaneGivesExactlyWhatItsFilterGivesSampleBySample) {
    // Each lane gets two filters set up identically: one run in the batch, one processed alone as
    // the reference.
    std::array<VoiceLowPassFilter, laneCount> sideBySide, alone;
    for (size_t lane = 0; lane < laneCount; ++lane) {
        for (auto* filter : {&sideBySide[lane], &alone[lane]}) {
            filter->init(laneCases[lane].rate);
            filter->setParameters(laneCases[lane].cutoff, laneCases[lane].resonance);
        }
    }
    // Each run's values, left and right interleaved.
    std::array<std::array<float, 2 * maxRun>, runCount> inputs, outputs;
    int sample = 0;
    // Each round advances the sample index by maxRun, even for short runs. Both copies see the
    // same inputs, so any gaps do not matter.
    for (int round = 0; round < 100; ++round) {
        std::array<StereoFilterRun, runCount> runs;
        for (size_t run = 0; run < runCount; ++run) {
            const int count = laneCases[2 * run].count;
            for (int n = 0; n < count; ++n) {
                for (size_t side = 0; side < 2; ++side)
                    inputs[run][static_cast<size_t>(2 * n) + side] = inputAt(2 * run + side, sample + n);
            }
            runs[run] = {&sideBySide[2 * run], &sideBySide[2 * run + 1], inputs[run].data(),
                         outputs[run].data(), count};
        }
        filterSideBySide(runs.data(), static_cast<int>(runCount));
        for (size_t lane = 0; lane < laneCount; ++lane) {
            const size_t run = lane / 2, side = lane % 2;
            for (int n = 0; n < laneCases[lane].count; ++n) {
                const size_t at = static_cast<size_t>(2 * n) + side;
                // Exact equality, not near: the batched path must round the same way as process.
                ASSERT_EQ(outputs[run][at], alone[lane].process(inputs[run][at]))
                    << "lane " << lane << ", sample " << sample + n;
            }
            // The internal state must also match, so each round starts both copies from the same
            // point.
            ASSERT_EQ(sideBySide[lane].bandPass, alone[lane].bandPass) << "lane " << lane;
            ASSERT_EQ(sideBySide[lane].lowPass, alone[lane].lowPass) << "lane " << lane;
        }
        sample += maxRun;
    }
}

TEST(FilterSideBySideTest, CoefficientsComputedSideBySideAreThoseOfSetParameters) {
    const struct {
        double rate, cutoff, resonance;
    } cases[] = {
        {44100.0, 12.0, 0.1},  {48000.0, 1000.0, 0.5}, {48000.0, 5.0, 0.01},    {96000.0, 40000.0, 10.0},
        {22050.0, 300.0, 3.3}, {48000.0, 1000.0, 0.5}, {192000.0, 7000.0, 1.0},
    };
    constexpr size_t count = std::size(cases);
    std::array<VoiceLowPassFilter, count> sideBySide, alone;
    // Each entry names its filter, the cutoff and resonance, and a computed flag that starts
    // false.
    std::array<FilterSettings, count> settings;
    for (size_t k = 0; k < count; ++k) {
        sideBySide[k].init(cases[k].rate);
        alone[k].init(cases[k].rate);
        settings[k] = {&sideBySide[k], cases[k].cutoff, cases[k].resonance, false};
    }
    // The second filter already holds its settings: it is left as it is.
    sideBySide[1].setParameters(cases[1].cutoff, cases[1].resonance);
    sideBySide[1].drive = 123.0;
    setParametersSideBySide(settings.data(), static_cast<int>(count));
    for (size_t k = 0; k < count; ++k) {
        alone[k].setParameters(cases[k].cutoff, cases[k].resonance);
        // Only the filter that already held its settings reports no computation; every other
        // filter reports one.
        EXPECT_EQ(settings[k].computed, k != 1) << k;
        EXPECT_EQ(sideBySide[k].lastCutoff, alone[k].lastCutoff) << k;
        EXPECT_EQ(sideBySide[k].lastResonance, alone[k].lastResonance) << k;
        if (k == 1) {
            EXPECT_EQ(sideBySide[k].drive, 123.0);
            continue;
        }
        // All four coefficients must equal what setParameters gives for the same settings.
        const std::array<double, 4> expected{alone[k].feedback, alone[k].drive, alone[k].inputDrive,
                                             alone[k].retention};
        const std::array<double, 4> actual{sideBySide[k].feedback, sideBySide[k].drive,
                                           sideBySide[k].inputDrive, sideBySide[k].retention};
        EXPECT_EQ(actual, expected) << k;
    }
}

} // namespace
} // namespace tessaly
