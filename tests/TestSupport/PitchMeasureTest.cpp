/*
 * Checks pitch_measure against synthetic tones whose frequency is known: decaying noisy sines,
 * tones with a weak fundamental, an offset, a hum and silence. It also checks the level and cents
 * helpers, with half a cent as the pitch tolerance throughout.
 */
#include "PitchMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

// A fading sine with a little noise: the tone's level halves every 0.2 s, the noise stays 40 dB
// below its start.
std::vector<float> fadingTone(const std::vector<double>& partials, double frequency, double rate,
                              double seconds, unsigned seed) {
    // A fixed seed makes each tone's noise, and through seed its partials' phases, repeat between
    // runs.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-0.005, 0.005);
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / rate;
        double value = 0.0;
        for (std::size_t p = 0; p < partials.size(); ++p)
            value += partials[p] * std::sin(2.0 * std::numbers::pi * frequency * double(p + 1) * t +
                                            0.3 * double(p + seed));
        // The envelope starts at 0.5 and halves every 0.2 s; noise of at most 0.005 is 0.01 of
        // that start, 40 dB down.
        out[i] = float(0.5 * std::exp2(-t / 0.2) * value + noise(random));
    }
    return out;
}

TEST(PitchMeasureTest, FindsSinesWithinHalfACentAtEveryRate) {
    unsigned seed = 1;
    // Seven frequencies at four rates give 28 tones, each with its own seed. 7040 Hz stays under
    // 11025 Hz, half the lowest rate, and 41.2 Hz gives about ten cycles in 0.25 s.
    for (const double rate : {22050.0, 44100.0, 48000.0, 96000.0}) {
        for (const double frequency : {41.2, 110.0, 261.63, 440.0, 1046.5, 3520.0, 7040.0}) {
            const auto tone = fadingTone({1.0}, frequency, rate, 0.25, seed++);
            const double measured = pitch_measure::frequency(tone, rate);
            EXPECT_NEAR(pitch_measure::cents(measured, frequency), 0.0, 0.5)
                << frequency << " Hz at " << rate << ": " << measured;
        }
    }
}

TEST(PitchMeasureTest, FindsTheFundamentalOfARicherTone) {
    // Second and third partials louder than the fundamental, as in low piano notes.
    for (const double frequency : {55.0, 110.0, 220.0, 440.0}) {
        // The second partial is the strongest peak, so the fundamental, at 0.3 of its level, must
        // be found at half its frequency.
        const auto tone = fadingTone({0.3, 1.0, 0.6, 0.2}, frequency, 44100.0, 0.4, 7);
        EXPECT_NEAR(pitch_measure::cents(pitch_measure::frequency(tone, 44100.0), frequency), 0.0, 0.5)
            << frequency << " Hz";
    }
}

TEST(PitchMeasureTest, IgnoresAnOffsetAHumAndFindsNothingInSilence) {
    auto tone = fadingTone({1.0}, 440.0, 48000.0, 0.1, 3);
    // The offset is removed with the mean before the transform, so it must not shift the result.
    for (float& s : tone)
        s += 0.25f;
    EXPECT_NEAR(pitch_measure::cents(pitch_measure::frequency(tone, 48000.0), 440.0), 0.0, 0.5);
    // A hum 10 dB below the tone and no partial of it, as under a quiet high note.
    auto hummed = fadingTone({1.0}, 880.0, 48000.0, 0.2, 4);
    // An amplitude of 0.3 against 1.0 is about 10.5 dB down, and 880 Hz is no whole multiple of 50
    // Hz.
    const auto hum = fadingTone({0.3}, 50.0, 48000.0, 0.2, 5);
    for (std::size_t i = 0; i < hummed.size(); ++i)
        hummed[i] += hum[i];
    EXPECT_NEAR(pitch_measure::cents(pitch_measure::frequency(hummed, 48000.0), 880.0), 0.0, 0.5);
    EXPECT_EQ(pitch_measure::frequency(std::vector<float>(4800, 0.0f), 48000.0), 0.0);
    // A constant has nonzero RMS but nothing left once its mean is removed, so the all-zero
    // spectrum yields 0.
    EXPECT_EQ(pitch_measure::frequency(std::vector<float>(4800, 0.25f), 48000.0), 0.0);
    // Fewer than four samples give 0 straight away.
    EXPECT_EQ(pitch_measure::frequency({}, 48000.0), 0.0);
}

TEST(PitchMeasureTest, LevelsAndCents) {
    const std::vector<float> square{0.5f, -0.5f, 0.5f, -0.5f};
    EXPECT_DOUBLE_EQ(pitch_measure::rms(square), 0.5);
    EXPECT_DOUBLE_EQ(pitch_measure::peak(std::vector<float>{0.1f, -0.75f, 0.5f}), 0.75);
    EXPECT_EQ(pitch_measure::rms({}), 0.0);
    EXPECT_NEAR(pitch_measure::cents(880.0, 440.0), 1200.0, 1e-9);
    EXPECT_NEAR(pitch_measure::cents(440.0 * std::exp2(-5.0 / 1200.0), 440.0), -5.0, 1e-9);
}

} // namespace
