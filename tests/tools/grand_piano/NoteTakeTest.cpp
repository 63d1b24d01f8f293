/*
 * Tests NoteTake trimming and the common gain on synthetic takes from decayingTone: lead silence,
 * then a sine at 0.1 radians per sample under a 0.5 × exp(−8t) envelope, then tail silence, with
 * the right channel the negation of the left. trim must cut where the tone starts and where it
 * fades below the threshold, keep both channels the same length, end on zero, and survive silent
 * or tiny takes. commonGain must scale the loudest take to the target while keeping the takes'
 * relative levels.
 */
#include "NoteTake.h"

#include <gtest/gtest.h>

#include <cmath>

using grand_piano::NoteTake;

namespace {

// Silence, a decaying tone, then silence again.
NoteTake decayingTone(std::size_t lead, std::size_t tone, std::size_t tail) {
    NoteTake take;
    for (std::size_t i = 0; i < lead + tone + tail; ++i) {
        float v = 0;
        if (i >= lead && i < lead + tone) {
            const double t = double(i - lead);
            v = float(0.5 * std::exp(-t / double(tone) * 8.0) * std::sin(t * 0.1));
        }
        take.left.push_back(v);
        take.right.push_back(-v);
    }
    return take;
}

} // namespace

TEST(NoteTake, TrimCutsLeadingSilenceAndTheInaudibleTailThenFadesToZero) {
    NoteTake take = decayingTone(1000, 44100, 20000);
    // With these numbers, the kept length is about 44100 × 6.908 / 8 ≈ 38,080 frames.
    take.trim(44100, -60.0, 0.05);
    // exp(-8 t) falls 60 dB below its start at t = ln(1000) / 8 of the tone.
    EXPECT_NEAR(double(take.frames()), 44100 * std::log(1000.0) / 8.0, 200.0);
    // left[0] of the tone is sin(0) = 0, so a nonzero left[1] shows that the cut lands on the
    // tone's first sample.
    EXPECT_GT(std::fabs(take.left[1]), 0.0f) << "the attack starts at once";
    EXPECT_EQ(take.left.back(), 0.0f);
    EXPECT_EQ(take.right.back(), 0.0f);
    EXPECT_EQ(take.left.size(), take.right.size());
}

TEST(NoteTake, TrimOfSilenceOrAShortTakeIsSafe) {
    NoteTake silent;
    silent.left.assign(100, 0.0f);
    silent.right.assign(100, 0.0f);
    silent.trim(44100, -60.0, 0.05);
    EXPECT_EQ(silent.frames(), 0u);

    NoteTake brief = decayingTone(0, 10, 0);
    brief.trim(44100, -60.0, 1.0);
    EXPECT_LE(brief.frames(), 10u);
    EXPECT_EQ(brief.left.back(), 0.0f);
}

TEST(NoteTake, CommonGainBringsTheLoudestTakeToTheTargetAndKeepsTheBalance) {
    std::vector<NoteTake> takes{decayingTone(0, 1000, 0), decayingTone(0, 1000, 0)};
    // The loudest take, takes[0], sets the gain, so takes[1], at half its level, must end at 0.45.
    takes[1].applyGain(0.5f);
    const float gain = grand_piano::commonGain(takes, 0.9f);
    for (NoteTake& take : takes)
        take.applyGain(gain);
    EXPECT_NEAR(takes[0].peak(), 0.9f, 1e-5);
    EXPECT_NEAR(takes[1].peak(), 0.45f, 1e-5);
    EXPECT_EQ(grand_piano::commonGain({}, 0.9f), 1.0f);
}
