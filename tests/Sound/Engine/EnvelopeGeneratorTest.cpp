/*
 * Tests EnvelopeSegmentRunner, which steps through a table of segments given as start level, end
 * level, curve offset and length, and the amp and mod envelope generators built on it. A generator
 * reads its parameters through a pointer and takes changes only when updateParams is called;
 * start, getSample, release and restart then move it between named segments. The tests count the
 * getSample steps spent in each segment, and check how negative and huge step counts, zero
 * lengths, and parameter changes during a release are handled.
 */
#include "Sound/Engine/AmpEnvelopeGenerator.h"
#include "Sound/Engine/EnvelopeCurves.h"
#include "Sound/Engine/ModEnvelopeGenerator.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

// Steps until the runner leaves the given segment; -1 if it never does within the limit.
int stepsInSegment(AmpEnvelopeGenerator& envelope, int segment, int limit = 100000) {
    for (int steps = 1; steps <= limit; ++steps) {
        envelope.getSample();
        if (envelope.currentSegment() != segment) return steps;
    }
    return -1;
}

struct CurveCase {
    double start, end, curveOffset, stepFactor, expOffset;
};

// The expected stepFactor and expOffset are the runner's per-step values for the two curve
// offsets. After exactly 100 steps the segment must end, and the output must jump to the next
// row's level of 7, chosen to be unlike either end.
TEST(EnvelopeSegmentRunnerTest, ExponentialSegmentsReachTheirEndAfterExactlyTheirLength) {
    const CurveCase cases[] = {
        {0.0, 1.0, attackCurveOffset, 0.98312979, 0.02063446},
        {1.0, 0.0, decayCurveOffset, 0.95163798, -0.00034256793},
    };
    for (const auto& c : cases) {
        // Row 1 is the segment under test; the runner lands on row 2 when it ends.
        EnvelopeSegmentRunner::SegmentTable table{
            {0, 0, 0, -1}, {c.start, c.end, c.curveOffset, 100}, {7, 7, 0, -1}};
        EnvelopeSegmentRunner runner;
        runner.setSegments(&table, 0);
        runner.startAt(1);
        EXPECT_NEAR(runner.stepFactor, c.stepFactor, 1e-8);
        EXPECT_NEAR(runner.expOffset, c.expOffset, 1e-8);
        int steps = 0;
        // The step cap keeps a segment that never ends from hanging the test.
        while (runner.segmentIndex == 1 && steps < 1000) {
            runner.step();
            ++steps;
        }
        EXPECT_EQ(steps, 100) << "from " << c.start << " to " << c.end;
        EXPECT_EQ(runner.output, 7.0);
    }
}

// The linear segment 0→1 over 2 steps gives 0.5 after one step. Its second step ends it and enters
// row 2, whose length is 0, so the output takes that row's end 0.25 at once. The following step
// moves on to row 3.
TEST(EnvelopeSegmentRunnerTest, ZeroLengthEntryReachedByStepTakesItsEndAtOnceAndEndsNextStep) {
    EnvelopeSegmentRunner::SegmentTable table{
        {0, 0, 0, -1}, {0, 1, 0, 2}, {1, 0.25, 0, 0}, {0.25, 0.25, 0, -1}};
    EnvelopeSegmentRunner runner;
    runner.setSegments(&table, 0);
    runner.startAt(1);
    EXPECT_DOUBLE_EQ(runner.step(), 0.5);
    // The linear segment ends; the zero-length entry loads at its end level, which is the value handed on.
    EXPECT_DOUBLE_EQ(runner.step(), 0.25);
    EXPECT_EQ(runner.segmentIndex, 2);
    EXPECT_DOUBLE_EQ(runner.output, 0.25);
    runner.step();
    EXPECT_EQ(runner.segmentIndex, 3);
}

class AmpEnvelopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One envelope step per 16 samples at 44100 Hz: 2756.25 steps per second.
        parameters.updateRate = 44100.0f / 16.0f;
        envelope.init();
    }
    // Durations are in envelope steps, and sustain is a level from 0 to 1. updateParams applies
    // them.
    void set(float attack, float hold, float decay, float sustain, float releaseHold, float release) {
        parameters.attackSteps = attack;
        parameters.holdSteps = hold;
        parameters.decaySteps = decay;
        parameters.sustainFraction = sustain;
        parameters.releaseHoldSteps = releaseHold;
        parameters.releaseSteps = release;
        envelope.updateParams();
    }

    AmpEnvelopeParameters parameters;
    // The envelope is declared after the parameters, so it is built with a pointer to an object
    // that already exists.
    AmpEnvelopeGenerator envelope{&parameters};
};

// With zero attack, hold and decay, start goes straight to sustain at level 1.
TEST_F(AmpEnvelopeTest, InstantAttackSitsAtSustainFromTheFirstStep) {
    set(0, 0, 0, 1.0f, 0, 0);
    envelope.start();
    EXPECT_EQ(envelope.currentSegment(), AmpEnvelopeGenerator::sustainSegment);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(envelope.getSample(), 1.0f);
}

// The hold of 3 is counted exactly, and decay follows it.
TEST_F(AmpEnvelopeTest, HoldOfThreeStepsThenDecay) {
    set(0, 3, 10, 0.5f, 0, 0);
    envelope.start();
    EXPECT_EQ(envelope.currentSegment(), AmpEnvelopeGenerator::holdSegment);
    EXPECT_EQ(stepsInSegment(envelope, AmpEnvelopeGenerator::holdSegment), 3);
    EXPECT_EQ(envelope.currentSegment(), AmpEnvelopeGenerator::decaySegment);
}

// After 100 attack steps, a hold of 0 still spends one step at level 1 before the decay begins.
TEST_F(AmpEnvelopeTest, AttackWithZeroHoldStaysAtOneForOneStepBeforeTheDecay) {
    set(100, 0, 50, 0.5f, 0, 0);
    envelope.start();
    EXPECT_EQ(stepsInSegment(envelope, AmpEnvelopeGenerator::attackSegment), 100);
    EXPECT_EQ(envelope.currentSegment(), AmpEnvelopeGenerator::holdSegment);
    EXPECT_EQ(envelope.getSample(), 1.0f);
    EXPECT_EQ(envelope.currentSegment(), AmpEnvelopeGenerator::decaySegment);
}

// A zero release makes the envelope idle within release itself, with output 0 and no step needed.
TEST_F(AmpEnvelopeTest, ZeroReleaseFinishesAtOnce) {
    set(0, 0, 0, 1.0f, 0, 0);
    envelope.start();
    envelope.getSample();
    envelope.release();
    EXPECT_TRUE(envelope.isIdle());
    EXPECT_EQ(envelope.getSample(), 0.0f);
}

// Released 30 steps into a 100-step attack, the envelope holds the level it reached for the 2
// release-hold steps. The 40-step release then runs, with one extra step allowed.
TEST_F(AmpEnvelopeTest, ReleaseStartsAtTheLevelReachedAndEndsIdle) {
    set(100, 0, 0, 1.0f, 2, 40);
    envelope.start();
    for (int i = 0; i < 30; ++i)
        envelope.getSample();
    const double reached = envelope.runner.output;
    envelope.release();
    EXPECT_EQ(envelope.currentSegment(), AmpEnvelopeGenerator::releaseHoldSegment);
    EXPECT_FLOAT_EQ(envelope.getSample(), static_cast<float>(reached));
    EXPECT_FLOAT_EQ(envelope.getSample(), static_cast<float>(reached));
    EXPECT_EQ(envelope.currentSegment(), AmpEnvelopeGenerator::releaseSegment);
    int steps = 0;
    while (!envelope.isIdle() && steps < 1000) {
        envelope.getSample();
        ++steps;
    }
    EXPECT_GE(steps, 40);
    EXPECT_LE(steps, 41);
}

// 1e12 is far above the int32 limit of 2147483647. A huge attack stays near 0, and a huge release
// stays near 1 without ever becoming idle.
TEST_F(AmpEnvelopeTest, StepCountsOutsideTheInt32RangeNeitherHoldForeverNorRunAway) {
    // A negative count is an empty segment; a count beyond int32 is the longest one.
    struct Case {
        const char* what;
        float attack, releaseHold, release;
        float firstValue, firstReleaseValue;
    } cases[] = {
        {"negative attack", -10.0f, 0.0f, 0.0f, 1.0f, 0.0f},
        {"negative release hold", 0.0f, -3.0f, 0.0f, 1.0f, 0.0f},
        {"attack beyond int32", 1.0e12f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"release beyond int32", 0.0f, 0.0f, 1.0e12f, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        set(c.attack, 0, 0, 1.0f, c.releaseHold, c.release);
        envelope.start();
        EXPECT_NEAR(envelope.getSample(), c.firstValue, 0.001) << c.what;
        for (int i = 0; i < 100; ++i) {
            const float value = envelope.getSample();
            ASSERT_GE(value, 0.0f) << c.what;
            ASSERT_LE(value, 1.0f) << c.what;
        }
        envelope.release();
        EXPECT_NEAR(envelope.getSample(), c.firstReleaseValue, 0.001) << c.what;
        // Only a release of zero or less ends at once.
        EXPECT_EQ(envelope.isIdle(), c.release <= 0.0f) << c.what;
        for (int i = 0; i < 100; ++i) {
            const float value = envelope.getSample();
            ASSERT_GE(value, 0.0f) << c.what;
            ASSERT_LE(value, 1.0f) << c.what;
        }
    }
}

// A release of 20 is running when the parameters change to 400. The running release still ends
// within 21 steps, and the next note uses 400.
TEST_F(AmpEnvelopeTest, ChangingTheReleaseDuringARunningReleaseKeepsThatRelease) {
    set(0, 0, 0, 1.0f, 0, 20);
    envelope.start();
    envelope.getSample();
    envelope.release();
    envelope.getSample();
    set(0, 0, 0, 1.0f, 0, 400);
    int steps = 1;
    while (!envelope.isIdle() && steps < 1000) {
        envelope.getSample();
        ++steps;
    }
    EXPECT_LE(steps, 21);
    envelope.start();
    envelope.getSample();
    envelope.release();
    steps = 0;
    while (!envelope.isIdle() && steps < 1000) {
        envelope.getSample();
        ++steps;
    }
    EXPECT_GE(steps, 400);
}

TEST_F(AmpEnvelopeTest, RestartFadesLinearlyToZeroInTenMillisecondsOfWholeSteps) {
    set(0, 0, 0, 1.0f, 0, 0);
    // Started and stepped once so the envelope is at level 1 when the restart fade begins.
    envelope.start();
    envelope.getSample();
    envelope.restart();
    EXPECT_EQ(envelope.currentSegment(), AmpEnvelopeGenerator::restartFadeSegment);
    // 27 steps (2756.25 x 0.01); a straight line may need one more step in double arithmetic.
    const int steps = stepsInSegment(envelope, AmpEnvelopeGenerator::restartFadeSegment);
    EXPECT_GE(steps, 27);
    EXPECT_LE(steps, 28);
}

// 4 attack steps plus 4 decay steps end well within 20 steps, leaving sustain at 0.5. A 4-step
// release finishes within 6 steps, at 0 and idle.
TEST(ModEnvelopeTest, RunsAttackDecaySustainReleaseToIdle) {
    ModEnvelopeParameters parameters;
    parameters.updateRate = 1000.0f;
    parameters.attackSteps = 4;
    parameters.decaySteps = 4;
    parameters.sustainFraction = 0.5f;
    parameters.releaseSteps = 4;
    ModEnvelopeGenerator envelope(&parameters);
    envelope.init();
    EXPECT_TRUE(envelope.isIdle());
    envelope.start();
    float value = 0.0f;
    for (int i = 0; i < 20; ++i)
        value = envelope.getSample();
    EXPECT_EQ(envelope.currentSegment(), ModEnvelopeGenerator::sustainSegment);
    EXPECT_FLOAT_EQ(value, 0.5f);
    envelope.release();
    for (int i = 0; i < 6; ++i)
        value = envelope.getSample();
    EXPECT_TRUE(envelope.isIdle());
    EXPECT_EQ(value, 0.0f);
}

// setUpdateRate rescales step counts so durations in seconds stay the same. The expected ratios
// put the earlier rate at 44100, so 441 steps (0.01 s) become 30 at 3000, and 4410 steps (0.1 s)
// become 300.
TEST(EnvelopeParametersTest, NewUpdateRateKeepsDurationsInSeconds) {
    AmpEnvelopeParameters amp;
    amp.attackSteps = 441.0f;
    amp.releaseSteps = 44100.0f;
    amp.setUpdateRate(3000.0f);
    EXPECT_FLOAT_EQ(amp.attackSteps / amp.updateRate, 0.01f);
    EXPECT_FLOAT_EQ(amp.releaseSteps / amp.updateRate, 1.0f);
    ModEnvelopeParameters mod;
    mod.decaySteps = 4410.0f;
    mod.setUpdateRate(48000.0f / 16.0f);
    EXPECT_FLOAT_EQ(mod.decaySteps / mod.updateRate, 0.1f);
}

} // namespace
} // namespace tessaly
