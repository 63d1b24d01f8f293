/*
 * Tests ParameterRamp as a linear ramp driven by sample times. setTarget takes effect only at the
 * next advanceTo, and the ramp starts from that time and from the value it has then. An immediate
 * target jumps at once, and reportTarget changes only what target() reads.
 */
#include "audio/ParameterRamp.h"

#include <gtest/gtest.h>

namespace audio {
namespace {

TEST(ParameterRampTest, MovesLinearlyFromWhereTheChangeIsFirstSeen) {
    struct Case {
        int64_t duration;
        int64_t seenAt;
        int64_t readAt;
        float expected;
    } cases[] = {
        {0, 100, 100, 2.0f},   {100, 100, 100, 0.0f}, {100, 100, 150, 1.0f},
        {100, 100, 200, 2.0f}, {100, 100, 900, 2.0f}, {882, 0, 441, 1.0f},
    };
    for (const auto& c : cases) {
        ParameterRamp ramp(0.0f);
        ramp.setDurationInSamples(c.duration);
        // Gives the ramp a current time before the change, so that the change is seen at the next
        // advance and not at the first.
        ramp.advanceTo(c.seenAt - 10);
        ramp.setTarget(2.0f, false);
        EXPECT_EQ(ramp.target(), 0.0f) << "not seen before the next advance";
        ramp.advanceTo(c.seenAt);
        EXPECT_EQ(ramp.target(), 2.0f);
        ramp.advanceTo(c.readAt);
        EXPECT_FLOAT_EQ(ramp.value(), c.expected) << "duration " << c.duration << " read at " << c.readAt;
    }
}

TEST(ParameterRampTest, ImmediateTargetsJumpAndRetargetingStartsFromTheCurrentValue) {
    ParameterRamp ramp(1.0f);
    ramp.setDurationInSamples(100);
    // An immediate target sets the value and the target together without waiting for an advance.
    ramp.setTarget(5.0f, true);
    EXPECT_EQ(ramp.value(), 5.0f);
    EXPECT_EQ(ramp.target(), 5.0f);
    ramp.advanceTo(0);
    ramp.setTarget(7.0f, false);
    // The change to 7 is first seen at 50. At 100 the ramp is halfway from 5 to 7, which gives 6.
    ramp.advanceTo(50);
    ramp.advanceTo(100);
    EXPECT_FLOAT_EQ(ramp.value(), 6.0f);
    ramp.setTarget(0.0f, false);
    ramp.advanceTo(100);
    ramp.advanceTo(150);
    // Retargeting starts from the current value of 6, so 50 of 100 samples toward 0 gives 3.
    EXPECT_FLOAT_EQ(ramp.value(), 3.0f);
    // A negative duration is clamped to zero.
    ramp.setDurationInSamples(-5);
    EXPECT_EQ(ramp.durationInSamples(), 0);
}

TEST(ParameterRampTest, AReportedTargetReadsBackWithoutMovingTheRamp) {
    ParameterRamp ramp(1.0f);
    ramp.setDurationInSamples(100);
    ramp.advanceTo(0);
    ramp.setTarget(3.0f, false);
    ramp.advanceTo(0);
    ramp.reportTarget(9.0f);
    EXPECT_EQ(ramp.target(), 9.0f);
    ramp.advanceTo(50);
    // Seen at 0 and going from 1 toward 3, the ramp is at 2 by sample 50 even though target()
    // reports 9.
    EXPECT_FLOAT_EQ(ramp.value(), 2.0f) << "still on its way to 3";
    ramp.setTarget(9.0f, true);
    EXPECT_EQ(ramp.value(), 9.0f);
    EXPECT_EQ(ramp.target(), 9.0f);
}

// At its target, a ramp gives the target at every later time; a new target or a new
// duration (which may put an ended ramp back on its way) takes that back.
TEST(ParameterRampTest, TellsWhenItHasReachedItsTarget) {
    ParameterRamp ramp(0.0f);
    ramp.setDurationInSamples(100);
    ramp.advanceTo(100);
    EXPECT_TRUE(ramp.isAtTarget()) << "nothing to move to";
    ramp.setTarget(4.0f, false);
    EXPECT_FALSE(ramp.isAtTarget());
    ramp.advanceTo(100);
    ramp.advanceTo(199);
    EXPECT_FALSE(ramp.isAtTarget());
    // The change is seen at 100, so a 100-sample ramp ends exactly at 200.
    ramp.advanceTo(200);
    EXPECT_TRUE(ramp.isAtTarget());
    EXPECT_EQ(ramp.value(), 4.0f);
    ramp.setDurationInSamples(400);
    EXPECT_FALSE(ramp.isAtTarget());
    ramp.advanceTo(300);
    EXPECT_FALSE(ramp.isAtTarget());
    // The ramp still counts from 100, so a 400-sample ramp is 200/400 of the way from 0 to 4 at
    // 300.
    EXPECT_FLOAT_EQ(ramp.value(), 2.0f) << "halfway under the longer duration";
    ramp.advanceTo(500);
    EXPECT_TRUE(ramp.isAtTarget());
    ramp.setTarget(1.0f, true);
    // The test expects an immediate jump to report that the target is not reached until the ramp
    // is advanced.
    EXPECT_FALSE(ramp.isAtTarget());
}

} // namespace
} // namespace audio
