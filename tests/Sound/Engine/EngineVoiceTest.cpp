#include "Sound/Engine/EngineVoice.h"
#include "Sound/Engine/VoiceLowPassFilter.h"
#include "Sound/Engine/WaveTable.h"
#include "Sound/Engine/WaveTableOscillator.h"
#include "tests/TestSupport/Engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tessaly {
namespace {

using test::noteFrequency;

class EngineVoiceTest : public ::testing::Test {
protected:
    void SetUp() override { wire(44100.0); }

    void wire(double rate) {
        amp.setUpdateRate(static_cast<float>(rate / 16.0));
        filter.setUpdateRate(static_cast<float>(rate / 16.0));
        pitch.setUpdateRate(static_cast<float>(rate / 16.0));
        voice.ampEnvelope.parameters = &amp;
        voice.filterEnvelope.parameters = &filter;
        voice.pitchEnvelope.parameters = &pitch;
        voice.glideRate = &glideRate;
        voice.init(rate);
    }

    KeyedSampleBuffer& buffer(int frames, int root = 60, float rate = 44100.0f, float value = 1.0f) {
        sample.init(rate, 1, frames);
        for (int i = 0; i < frames; ++i)
            sample.setData(i, value);
        sample.noteNumber = root;
        sample.noteFrequency = noteFrequency(root);
        return sample;
    }

    bool prep(float cutoffMultiple = -1.0f) {
        return voice.prepToGetSamples(16, 1.0f, 0.0f, cutoffMultiple, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                      5.0f);
    }

    AmpEnvelopeParameters amp;
    ModEnvelopeParameters filter;
    ModEnvelopeParameters pitch;
    float glideRate = 0.0f;
    KeyedSampleBuffer sample;
    EngineVoice voice;
};

TEST_F(EngineVoiceTest, IncrementFollowsRatesAndPitch) {
    voice.start(72, &buffer(1000), 48000.0f, noteFrequency(72), 1.0f);
    EXPECT_NEAR(voice.sampleIncrement, (44100.0 / 48000.0) * (523.2511 / 261.6256), 1e-4);
    EXPECT_NEAR(voice.sampleIncrement, 1.8375, 1e-3);
}

TEST_F(EngineVoiceTest, GlideStartsAtThePreviousPitchAndTakesGlideRatePerOctave) {
    glideRate = 1.0f;
    auto& b = buffer(100000);
    voice.start(60, &b, 44100.0f, noteFrequency(60), 1.0f);
    EXPECT_EQ(voice.glideSemitones, 0.0f) << "the first note a voice plays has no glide";
    voice.stop();
    voice.start(72, &b, 44100.0f, noteFrequency(72), 1.0f);
    EXPECT_NEAR(voice.glideSemitones, -12.0f, 1e-4);
    int chunks = 0;
    while (voice.glideSemitones != 0.0f && chunks < 10000) {
        prep();
        ++chunks;
    }
    EXPECT_NEAR(chunks * 16 / 44100.0, 1.0, 0.01);
    voice.stop();
    voice.start(72, &b, 44100.0f, noteFrequency(72), 1.0f);
    EXPECT_EQ(voice.glideSemitones, 0.0f) << "same frequency again: no glide";
}

TEST_F(EngineVoiceTest, LoopWrapsBackByTheOvershoot) {
    auto& b = buffer(1001);
    b.isLooping = true;
    b.loopStartPoint = 250.0f;
    b.loopEndPoint = 750.0f;
    voice.start(60, &b, 44100.0f, noteFrequency(60), 1.0f);
    voice.samplePosition = 700.0;
    voice.sampleIncrement = 1.5;
    prep();
    std::vector<float> out(16);
    std::vector<double> positions;
    for (int chunk = 0; chunk < 3; ++chunk) {
        for (int frame = 0; frame < 16; ++frame) {
            positions.push_back(voice.samplePosition);
            voice.getSamples(1, out.data(), out.data());
        }
    }
    EXPECT_DOUBLE_EQ(positions[33], 749.5);
    EXPECT_DOUBLE_EQ(positions[34], 251.0);
}

TEST_F(EngineVoiceTest, LoopWrapStaysInsideTheLoopWhenOneFrameOvershootsItSeveralTimes) {
    auto& b = buffer(1000);
    b.isLooping = true;
    b.loopStartPoint = 100.0f;
    b.loopEndPoint = 102.0f;
    voice.start(60, &b, 44100.0f, noteFrequency(60), 1.0f);
    voice.samplePosition = 100.0;
    voice.sampleIncrement = 7.25;
    prep();
    std::vector<float> out(64);
    for (int i = 0; i < 64; ++i) {
        voice.getSamples(1, out.data(), out.data());
        ASSERT_GE(voice.samplePosition, 100.0);
        ASSERT_LE(voice.samplePosition, 102.0);
    }
}

TEST_F(EngineVoiceTest, EveryFrameReadsItsPositionWhetherItsChunkWrapsOrNot) {
    // Frame i holds the value i: the output is the position read.
    auto& b = buffer(1000);
    for (int i = 0; i < 1000; ++i)
        b.setData(i, static_cast<float>(i));
    b.isLooping = true;
    b.loopStartPoint = 100.0f;
    b.loopEndPoint = 300.0f;
    voice.start(60, &b, 44100.0f, noteFrequency(60), 1.0f);
    voice.sampleIncrement = 1.37;
    double position = 0.0;
    std::vector<float> left(16), right(16);
    for (int chunk = 0; chunk < 200; ++chunk) {
        prep();
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        ASSERT_FALSE(voice.getSamples(16, left.data(), right.data()));
        for (size_t frame = 0; frame < 16; ++frame) {
            if (chunk > 0) {
                ASSERT_NEAR(left[frame], position, 1e-3) << "chunk " << chunk << " frame " << frame;
                ASSERT_EQ(right[frame], left[frame]);
            }
            position += 1.37;
            if (position > 300.0) position = 100.0 + std::fmod(position - 300.0, 200.0);
        }
    }
}

TEST_F(EngineVoiceTest, AmplitudeRampsFromZeroAcrossTheFirstChunk) {
    voice.start(60, &buffer(1000), 44100.0f, noteFrequency(60), 1.0f);
    prep();
    std::vector<float> left(16), right(16);
    voice.getSamples(16, left.data(), right.data());
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(left[static_cast<size_t>(i)], (i + 1) / 16.0, 1e-6);
}

TEST_F(EngineVoiceTest, ReleaseWithoutLoopThroughReleaseRunsToTheEndPoint) {
    amp.releaseSteps = 100000.0f;
    voice.ampEnvelope.updateParams();
    auto& b = buffer(100);
    b.isLooping = true;
    b.loopStartPoint = 10.0f;
    b.loopEndPoint = 90.0f;
    voice.start(60, &b, 44100.0f, noteFrequency(60), 1.0f);
    voice.release(false);
    std::vector<float> out(16);
    bool ended = false;
    for (int chunk = 0; chunk < 20 && !ended; ++chunk) {
        EXPECT_FALSE(prep());
        ended = voice.getSamples(16, out.data(), out.data());
    }
    EXPECT_TRUE(ended);
}

TEST_F(EngineVoiceTest, FilterEnvelopeIsFrozenWhileTheFilterIsOff) {
    filter.attackSteps = 100.0f;
    voice.filterEnvelope.updateParams();
    voice.start(60, &buffer(10000), 44100.0f, noteFrequency(60), 1.0f);
    for (int i = 0; i < 10; ++i)
        prep(-1.0f);
    EXPECT_FALSE(voice.isFilterActive);
    EXPECT_EQ(voice.filterEnvelope.runner.output, 0.0);
    prep(4.0f);
    EXPECT_TRUE(voice.isFilterActive);
    EXPECT_GT(voice.filterEnvelope.runner.output, 0.0);
}

TEST_F(EngineVoiceTest, RestartFadesTheOldSoundThenSwitchesToThePendingBuffer) {
    auto& b = buffer(100000);
    KeyedSampleBuffer other;
    other.init(44100.0f, 1, 100000);
    other.noteFrequency = noteFrequency(60);
    other.startPoint = 5.0f;
    voice.start(60, &b, 44100.0f, noteFrequency(60), 1.0f);
    prep();
    voice.restartSameNote(&other, 0.5f);
    int fadeChunks = 0;
    while (voice.ampEnvelope.isPreStarting() && fadeChunks < 100) {
        EXPECT_EQ(voice.sampleBuffer, &b);
        prep();
        ++fadeChunks;
    }
    EXPECT_GE(fadeChunks, 27);
    EXPECT_LE(fadeChunks, 28);
    EXPECT_EQ(voice.sampleBuffer, &other);
    EXPECT_EQ(voice.samplePosition, 5.0);
    EXPECT_FLOAT_EQ(voice.gain, 0.5f);
}

TEST_F(EngineVoiceTest, CutoffFollowsTheSoundingPitchByKeyTrackingAndTheEnvelopeByVelocity) {
    // The filter envelope sits at its sustain of 1; cutoff multiple 3 throughout.
    const struct {
        int note;
        float pitchOffset, keyTracking, strength, velocityScaling, volume;
        double expectedCutoff;
    } cases[] = {
        {72, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 4.0 * 523.2511},
        {60, 12.0f, 1.0f, 0.0f, 0.0f, 1.0f, 4.0 * 523.2511},
        {72, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 4.0 * 262.626},
        {72, 0.0f, 0.5f, 0.0f, 0.0f, 1.0f, 4.0 * (523.2511 + 262.626) / 2.0},
        {60, 0.0f, 1.0f, 2.0f, 0.0f, 0.5f, 6.0 * 261.6256},
        {60, 0.0f, 1.0f, 2.0f, 1.0f, 0.5f, 5.0 * 261.6256},
        {60, 0.0f, 1.0f, 2.0f, 0.5f, 0.5f, 5.5 * 261.6256},
    };
    for (const auto& c : cases) {
        voice.start(static_cast<unsigned>(c.note), &buffer(1000), 44100.0f, noteFrequency(c.note), c.volume);
        voice.prepToGetSamples(16, 1.0f, c.pitchOffset, 3.0f, c.keyTracking, c.strength, c.velocityScaling,
                               1.0f, 0.0f, 0.0f, 5.0f);
        EXPECT_NEAR(voice.leftFilter.lastCutoff, c.expectedCutoff, c.expectedCutoff * 1e-5)
            << "note " << c.note << " offset " << c.pitchOffset << " key tracking " << c.keyTracking
            << " strength " << c.strength << " velocity scaling " << c.velocityScaling;
        EXPECT_EQ(voice.rightFilter.lastCutoff, voice.leftFilter.lastCutoff);
        voice.stop();
    }
}

struct FilterCase {
    double resonance;
    double frequency;
    double expectedGain;
    double tolerance;
};

TEST(VoiceLowPassFilterTest, GainAtDCAtCutoffAndAbove) {
    // The resonance is a damping factor: the gain at the cutoff is its inverse.
    const FilterCase cases[] = {
        {1.0, 0.0, 1.0, 0.001},    {1.0, 1000.0, 1.0, 0.02}, {0.5011872, 1000.0, 1.9953, 0.03},
        {0.25, 1000.0, 4.0, 0.06}, {2.0, 1000.0, 0.5, 0.01}, {1.0, 4000.0, 0.0625, 0.01},
    };
    for (const auto& c : cases) {
        VoiceLowPassFilter filter;
        filter.init(44100.0);
        filter.setParameters(1000.0, c.resonance);
        double peakOut = 0.0;
        for (int i = 0; i < 44100; ++i) {
            const double x =
                c.frequency == 0.0 ? 0.5 : 0.5 * std::sin(2.0 * M_PI * c.frequency * i / 44100.0);
            const float y = filter.process(static_cast<float>(x));
            if (i > 22050) peakOut = std::max(peakOut, std::fabs(static_cast<double>(y)));
        }
        EXPECT_NEAR(peakOut / 0.5, c.expectedGain, c.tolerance)
            << "resonance " << c.resonance << " at " << c.frequency << " Hz";
    }
}

// The coefficients as the table-based formulas give them, written out plainly.
std::array<double, 5> referenceCoefficients(double rate, double cutoff, double resonance) {
    WaveTable sine;
    sine.resize(2048);
    sine.fillSine(1.0f);
    const double theta = std::min(2.0 * cutoff / rate, 0.99);
    const double s = sine.read(static_cast<float>(theta * 0.5));
    const double c = sine.read(static_cast<float>(theta * 0.5 + 0.25));
    const double d = resonance * 0.5 * s;
    const double beta = 0.5 * (1.0 - d) / (1.0 + d);
    const double gamma = (0.5 + beta) * c;
    const double alpha = (0.5 + beta - gamma) * 0.25;
    return {2.0 * alpha, 4.0 * alpha, 2.0 * alpha, -2.0 * gamma, 2.0 * beta};
}

TEST(VoiceLowPassFilterTest, CoefficientsAreThoseOfTheTableFormulas) {
    VoiceLowPassFilter filter;
    for (const double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0}) {
        filter.init(rate);
        for (double cutoff = 12.0; cutoff < rate; cutoff *= 1.037) {
            for (const double resonance : {0.10000000149011612, 0.5011872, 1.0, 3.3, 10.0}) {
                filter.setParameters(cutoff, resonance);
                const auto expected = referenceCoefficients(rate, cutoff, resonance);
                const std::array<double, 5> actual{filter.a0, filter.a1, filter.a2, filter.b1, filter.b2};
                for (size_t k = 0; k < expected.size(); ++k)
                    ASSERT_EQ(actual[k], expected[k])
                        << rate << " Hz, cutoff " << cutoff << ", resonance " << resonance << ", term " << k;
            }
        }
    }
}

TEST_F(EngineVoiceTest, BothChannelsTakeTheCoefficientsOfOneComputation) {
    voice.start(60, &buffer(4000), 44100.0f, noteFrequency(60), 1.0f);
    for (const float multiple : {4.0f, 9.0f}) {
        EXPECT_FALSE(prep(multiple));
        EXPECT_GT(voice.leftFilter.lastCutoff, 12.0);
        EXPECT_EQ(voice.rightFilter.lastCutoff, voice.leftFilter.lastCutoff);
        EXPECT_EQ(voice.rightFilter.a0, voice.leftFilter.a0);
        EXPECT_EQ(voice.rightFilter.b1, voice.leftFilter.b1);
        EXPECT_EQ(voice.rightFilter.fourBack, voice.leftFilter.fourBack);
    }
}

TEST(VoiceLowPassFilterTest, ClampsCutoffAndComputesOnlyOnChange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double cutoff, resonance, expectedCutoff, expectedResonance;
    } cases[] = {
        {5.0, 0.01, 12.0, 0.10000000149011612},
        {nan, nan, 12.0, 0.10000000149011612},
        {1.0e6, 50.0, 1.0e6, 10.0},
    };
    for (const auto& c : cases) {
        VoiceLowPassFilter filter;
        filter.init(44100.0);
        filter.setParameters(c.cutoff, c.resonance);
        EXPECT_EQ(filter.lastCutoff, c.expectedCutoff) << c.cutoff;
        EXPECT_EQ(filter.lastResonance, c.expectedResonance) << c.resonance;
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE(std::isfinite(filter.process(i % 2 ? 0.5f : -0.5f))) << c.cutoff;
    }
    VoiceLowPassFilter filter;
    filter.init(44100.0);
    filter.setParameters(5.0, 0.01);
    VoiceLowPassFilter reference;
    reference.init(44100.0);
    reference.setParameters(12.0, 0.1);
    EXPECT_EQ(filter.a0, reference.a0);
    filter.a0 = 123.0;
    filter.setParameters(12.0, 0.10000000149011612);
    EXPECT_EQ(filter.a0, 123.0) << "same settings: coefficients are not recomputed";
}

TEST(VoiceLowPassFilterTest, RunsGiveWhatSingleSamplesGive) {
    // Whole runs take another form of the recursion: it may differ from the
    // sample-by-sample one by rounding, never by more. Runs of other lengths
    // and the history carried between runs are covered by mixing lengths.
    const struct {
        double rate, cutoff, resonance;
    } cases[] = {
        {44100.0, 12.0, 0.1},  {48000.0, 30.0, 1.0},    {48000.0, 1000.0, 0.5},
        {96000.0, 200.0, 3.0}, {48000.0, 23000.0, 0.1}, {44100.0, 40000.0, 10.0},
    };
    const int lengths[] = {16, 16, 5, 16, 1, 16, 0, 16, 15, 16};
    for (const auto& c : cases) {
        VoiceLowPassFilter single, runs;
        for (auto* filter : {&single, &runs}) {
            filter->init(c.rate);
            filter->setParameters(c.cutoff, c.resonance);
        }
        int sample = 0;
        for (int round = 0; round < 200; ++round) {
            for (const int length : lengths) {
                double input[VoiceLowPassFilter::maxRun];
                float expected[VoiceLowPassFilter::maxRun];
                float output[VoiceLowPassFilter::maxRun];
                for (int k = 0; k < length; ++k, ++sample) {
                    // A step, then a tone near the cutoff and a high one.
                    const double t = sample / c.rate;
                    const float value = static_cast<float>((sample < 2000 ? 0.8 : 0.0) +
                                                           0.5 * std::sin(2.0 * M_PI * c.cutoff * t) +
                                                           0.3 * std::sin(2.0 * M_PI * 0.4 * c.rate * t));
                    input[k] = value;
                    expected[k] = single.process(value);
                }
                runs.processRun(input, output, length);
                for (int k = 0; k < length; ++k) {
                    const double scale = std::max(1.0, std::fabs(static_cast<double>(expected[k])));
                    ASSERT_NEAR(output[k], expected[k], 1.0e-6 * scale)
                        << c.cutoff << " Hz, resonance " << c.resonance << ", sample " << sample - length + k;
                }
            }
        }
    }
}

TEST(WaveTableOscillatorTest, ReadsTheSineAndNormalisesAnyPhase) {
    WaveTableOscillator lfo;
    lfo.table.resize(256);
    lfo.table.fillSine(1.0f);
    lfo.init(256, 100.0, 25.0f);
    EXPECT_FLOAT_EQ(lfo.getSample(), 0.0f);
    EXPECT_NEAR(lfo.getSample(), 1.0f, 1e-6);
    lfo.phase = 1.0e9f + 0.25f;
    const float value = lfo.getSample();
    EXPECT_GE(value, -1.0f);
    EXPECT_LE(value, 1.0f);
    EXPECT_GE(lfo.phase, 0.0f);
    EXPECT_LT(lfo.phase, 1.0f);
    lfo.phase = -3.75f;
    EXPECT_NEAR(lfo.getSample(), 1.0f, 1e-6);
}

} // namespace
} // namespace tessaly
