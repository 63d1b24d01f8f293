#include "Sound/Engine/VoiceLowPassFilter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace tessaly {
namespace {

constexpr int maxRun = VoiceLowPassFilter::maxRun;

struct LaneCase {
    double rate, cutoff, resonance;
    int count;
};

// Lanes of several lengths and settings: more than one group, groups cut
// short by a change of length, and a last group filled with idle lanes.
const LaneCase laneCases[] = {
    {44100.0, 12.0, 0.1, 16},   {48000.0, 30.0, 1.0, 16},    {48000.0, 1000.0, 0.5, 16},
    {96000.0, 200.0, 3.0, 16},  {48000.0, 23000.0, 0.1, 16}, {44100.0, 40000.0, 10.0, 16},
    {48000.0, 440.0, 0.25, 16}, {48000.0, 5000.0, 2.0, 16},  {44100.0, 800.0, 0.7, 16},
    {48000.0, 150.0, 0.3, 5},   {48000.0, 9000.0, 1.5, 5},   {44100.0, 60.0, 4.0, 16},
    {48000.0, 2500.0, 0.2, 1},
};
constexpr size_t laneCount = std::size(laneCases);

float inputAt(size_t lane, int sample) {
    // A step, then a tone near the cutoff and a high one.
    const LaneCase& c = laneCases[lane];
    const double t = sample / c.rate;
    return static_cast<float>((sample < 300 ? 0.8 : 0.0) + 0.5 * std::sin(2.0 * M_PI * c.cutoff * t) +
                              0.3 * std::sin(2.0 * M_PI * 0.4 * c.rate * t));
}

TEST(FilterSideBySideTest, EachLaneGivesExactlyWhatItsFilterGivesSampleBySample) {
    std::array<VoiceLowPassFilter, laneCount> sideBySide, alone;
    for (size_t lane = 0; lane < laneCount; ++lane) {
        for (auto* filter : {&sideBySide[lane], &alone[lane]}) {
            filter->init(laneCases[lane].rate);
            filter->setParameters(laneCases[lane].cutoff, laneCases[lane].resonance);
        }
    }
    std::array<std::array<float, maxRun>, laneCount> inputs, outputs;
    std::array<int, laneCount> samples{};
    for (int round = 0; round < 100; ++round) {
        std::array<FilterLane, laneCount> lanes;
        for (size_t lane = 0; lane < laneCount; ++lane) {
            const int count = laneCases[lane].count;
            for (int n = 0; n < count; ++n)
                inputs[lane][static_cast<size_t>(n)] = inputAt(lane, samples[lane] + n);
            lanes[lane] = {&sideBySide[lane], inputs[lane].data(), outputs[lane].data(), count};
        }
        filterSideBySide(lanes.data(), static_cast<int>(laneCount));
        for (size_t lane = 0; lane < laneCount; ++lane) {
            for (int n = 0; n < laneCases[lane].count; ++n) {
                ASSERT_EQ(outputs[lane][static_cast<size_t>(n)],
                          alone[lane].process(inputs[lane][static_cast<size_t>(n)]))
                    << "lane " << lane << ", sample " << samples[lane] + n;
            }
            samples[lane] += laneCases[lane].count;
            ASSERT_EQ(sideBySide[lane].y1, alone[lane].y1) << "lane " << lane;
            ASSERT_EQ(sideBySide[lane].y2, alone[lane].y2) << "lane " << lane;
            ASSERT_EQ(sideBySide[lane].x1, alone[lane].x1) << "lane " << lane;
            ASSERT_EQ(sideBySide[lane].x2, alone[lane].x2) << "lane " << lane;
        }
    }
}

TEST(FilterSideBySideTest, ARunawayLaneIsFilteredAgainFromAClearedHistoryAndItsNeighboursAreNotTouched) {
    std::array<VoiceLowPassFilter, 3> sideBySide, alone;
    for (size_t lane = 0; lane < 3; ++lane) {
        for (auto* filter : {&sideBySide[lane], &alone[lane]}) {
            filter->init(48000.0);
            filter->setParameters(2000.0, 0.5);
        }
    }
    // A history pumped far past the bound, as cutoffs jumping from chunk to chunk leave it.
    sideBySide[1].y1 = 1.0e6;
    sideBySide[1].y2 = -1.0e6;
    std::array<float, maxRun> input;
    for (int n = 0; n < maxRun; ++n)
        input[static_cast<size_t>(n)] = 0.5f * static_cast<float>(std::sin(0.3 * n));
    std::array<std::array<float, maxRun>, 3> outputs;
    std::array<FilterLane, 3> lanes;
    for (size_t lane = 0; lane < 3; ++lane)
        lanes[lane] = {&sideBySide[lane], input.data(), outputs[lane].data(), maxRun};
    filterSideBySide(lanes.data(), 3);

    for (int n = 0; n < maxRun; ++n) {
        const float value = input[static_cast<size_t>(n)];
        // The mended lane sounds as a filter starting from silence would, up to double rounding.
        EXPECT_NEAR(outputs[1][static_cast<size_t>(n)], alone[1].process(value), 1.0e-6) << n;
        EXPECT_EQ(outputs[0][static_cast<size_t>(n)], alone[0].process(value)) << n;
        EXPECT_EQ(outputs[2][static_cast<size_t>(n)], alone[2].process(value)) << n;
    }
    EXPECT_LT(std::fabs(sideBySide[1].y1), VoiceLowPassFilter::historyLimit);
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
    std::array<FilterSettings, count> settings;
    for (size_t k = 0; k < count; ++k) {
        sideBySide[k].init(cases[k].rate);
        alone[k].init(cases[k].rate);
        settings[k] = {&sideBySide[k], cases[k].cutoff, cases[k].resonance, false};
    }
    // The second filter already holds its settings: it is left as it is.
    sideBySide[1].setParameters(cases[1].cutoff, cases[1].resonance);
    sideBySide[1].a0 = 123.0;
    setParametersSideBySide(settings.data(), static_cast<int>(count));
    for (size_t k = 0; k < count; ++k) {
        alone[k].setParameters(cases[k].cutoff, cases[k].resonance);
        EXPECT_EQ(settings[k].computed, k != 1) << k;
        EXPECT_EQ(sideBySide[k].lastCutoff, alone[k].lastCutoff) << k;
        EXPECT_EQ(sideBySide[k].lastResonance, alone[k].lastResonance) << k;
        if (k == 1) {
            EXPECT_EQ(sideBySide[k].a0, 123.0);
            continue;
        }
        const std::array<double, 11> expected{
            alone[k].a0,   alone[k].a1,   alone[k].a2,   alone[k].b1,      alone[k].b2,      alone[k].tap1,
            alone[k].tap2, alone[k].tap3, alone[k].tap4, alone[k].twoBack, alone[k].fourBack};
        const std::array<double, 11> actual{sideBySide[k].a0,      sideBySide[k].a1,      sideBySide[k].a2,
                                            sideBySide[k].b1,      sideBySide[k].b2,      sideBySide[k].tap1,
                                            sideBySide[k].tap2,    sideBySide[k].tap3,    sideBySide[k].tap4,
                                            sideBySide[k].twoBack, sideBySide[k].fourBack};
        EXPECT_EQ(actual, expected) << k;
    }
}

} // namespace
} // namespace tessaly
