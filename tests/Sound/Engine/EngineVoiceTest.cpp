/*
 * Tests EngineVoice, which plays a KeyedSampleBuffer through amp, filter and pitch envelopes and a
 * left and right VoiceLowPassFilter, and also tests that filter and WaveTableOscillator on their
 * own. The fixture points the voice's three envelopes and its glide rate at parameters it owns,
 * then calls init. Each voice test calls start, then, for each chunk of 16 frames, calls
 * prepToGetSamples and then getSamples; the envelopes advance once per chunk. Every buffer() call
 * rewrites the fixture's one sample object. The filter tests compare its coefficients and measured
 * gains with formulas written out in this file.
 */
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
#include <numbers>

namespace tessaly {
namespace {

using test::noteFrequency;

class EngineVoiceTest : public ::testing::Test {
protected:
    // Every test starts from a voice wired at 44100 Hz.
    void SetUp() override { wire(44100.0); }

    // The envelopes advance once per 16-frame chunk, so their update rate is rate / 16 (2756.25
    // steps per second at 44100). The voice keeps pointers to the fixture's parameters, so a later
    // change to amp, filter, pitch or glideRate reaches it once updateParams is called.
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

    // Fills one channel of `frames` frames with `value` and keys it to `root`. The returned
    // reference is always the same fixture member, so a second call rewrites the buffer that an
    // earlier start may still be playing.
    KeyedSampleBuffer& buffer(int frames, int root = 60, float rate = 44100.0f, float value = 1.0f) {
        sample.init(rate, 1, frames);
        for (int i = 0; i < frames; ++i)
            sample.setData(i, value);
        sample.noteNumber = root;
        sample.noteFrequency = noteFrequency(root);
        return sample;
    }

    // Prepares one 16-frame chunk. The default cutoff multiple of -1 leaves the filter off, as
    // FilterEnvelopeIsFrozenWhileTheFilterIsOff shows. The tests expect false back while the voice
    // keeps playing.
    bool prep(float cutoffMultiple = -1.0f) {
        return voice.prepToGetSamples(16, 1.0f, 0.0f, cutoffMultiple, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                      5.0f);
    }

    AmpEnvelopeParameters amp;
    ModEnvelopeParameters filter;
    ModEnvelopeParameters pitch;
    // Read through voice.glideRate. At 0 a new pitch is taken at once.
    float glideRate = 0.0f;
    KeyedSampleBuffer sample;
    EngineVoice voice;
};

// A buffer recorded at 44100 Hz played at 48000 Hz, an octave above its root 60: (44100 / 48000) ×
// 2 = 1.8375 source frames per output frame.
TEST_F(EngineVoiceTest, IncrementFollowsRatesAndPitch) {
    voice.start(72, &buffer(1000), 48000.0f, noteFrequency(72), 1.0f);
    EXPECT_NEAR(voice.sampleIncrement, (44100.0 / 48000.0) * (523.2511 / 261.6256), 1e-4);
    EXPECT_NEAR(voice.sampleIncrement, 1.8375, 1e-3);
}

// The second note starts 12 semitones above the first, so the glide starts at -12 and counts to 0.
// At a glide rate of 1, an octave takes about 2756 chunks × 16 / 44100 ≈ 1 s.
TEST_F(EngineVoiceTest, GlideStartsAtThePreviousPitchAndTakesGlideRatePerOctave) {
    glideRate = 1.0f;
    auto& b = buffer(100000);
    voice.start(60, &b, 44100.0f, noteFrequency(60), 1.0f);
    EXPECT_EQ(voice.glideSemitones, 0.0f) << "the first note a voice plays has no glide";
    voice.stop();
    voice.start(72, &b, 44100.0f, noteFrequency(72), 1.0f);
    EXPECT_NEAR(voice.glideSemitones, -12.0f, 1e-4);
    int chunks = 0;
    // The chunk cap stops a glide that never reaches 0 from hanging the test.
    while (voice.glideSemitones != 0.0f && chunks < 10000) {
        prep();
        ++chunks;
    }
    EXPECT_NEAR(chunks * 16 / 44100.0, 1.0, 0.01);
    voice.stop();
    voice.start(72, &b, 44100.0f, noteFrequency(72), 1.0f);
    EXPECT_EQ(voice.glideSemitones, 0.0f) << "same frequency again: no glide";
}

// Starting at 700 with step 1.5, frame 33 is at 700 + 33 × 1.5 = 749.5. The next step reaches 751,
// one past the loop end 750, so the position wraps to 250 + 1 = 251 and not back to 250.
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
            // The position is recorded before each single-frame call, so positions[k] is where
            // frame k reads.
            positions.push_back(voice.samplePosition);
            voice.getSamples(1, out.data(), out.data());
        }
    }
    EXPECT_DOUBLE_EQ(positions[33], 749.5);
    EXPECT_DOUBLE_EQ(positions[34], 251.0);
}

// A step of 7.25 in a loop only 2 frames long overshoots the end by more than three loop lengths
// in one frame. The wrap must fold the whole overshoot, not subtract one loop length.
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

// The buffer holds ramp values, so each output frame shows exactly which position was read.
TEST_F(EngineVoiceTest, EveryFrameReadsItsPositionWhetherItsChunkWrapsOrNot) {
    // Frame i holds the value i: the output is the position read.
    auto& b = buffer(1000);
    for (int i = 0; i < 1000; ++i)
        b.setData(i, static_cast<float>(i));
    b.isLooping = true;
    b.loopStartPoint = 100.0f;
    b.loopEndPoint = 300.0f;
    voice.start(60, &b, 44100.0f, noteFrequency(60), 1.0f);
    // A step of 1.37 lands most frames between two samples, so both the interpolation and the
    // wraps are checked.
    voice.sampleIncrement = 1.37;
    double position = 0.0;
    std::vector<float> left(16), right(16);
    for (int chunk = 0; chunk < 200; ++chunk) {
        prep();
        // Cleared before each chunk so values left from the previous chunk cannot pass a check.
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        ASSERT_FALSE(voice.getSamples(16, left.data(), right.data()));
        for (size_t frame = 0; frame < 16; ++frame) {
            // Chunk 0 is skipped: the amplitude ramps up from zero across the first chunk, as the
            // next test shows.
            if (chunk > 0) {
                ASSERT_NEAR(left[frame], position, 1e-3) << "chunk " << chunk << " frame " << frame;
                ASSERT_EQ(right[frame], left[frame]);
            }
            position += 1.37;
            // Reference wrap: 100 + (overshoot mod 200), with 200 the loop length. For example,
            // 300.4 becomes 100.4.
            if (position > 300.0) position = 100.0 + std::fmod(position - 300.0, 200.0);
        }
    }
}

// The buffer is all 1.0, so the output is the gain alone. Frame i gets (i + 1) / 16, reaching 1 at
// frame 15.
TEST_F(EngineVoiceTest, AmplitudeRampsFromZeroAcrossTheFirstChunk) {
    voice.start(60, &buffer(1000), 44100.0f, noteFrequency(60), 1.0f);
    prep();
    std::vector<float> left(16), right(16);
    voice.getSamples(16, left.data(), right.data());
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(left[static_cast<size_t>(i)], (i + 1) / 16.0, 1e-6);
}

TEST_F(EngineVoiceTest, ReleaseWithoutLoopThroughReleaseRunsToTheEndPoint) {
    // A 100000-step release keeps the envelope sounding throughout, so only reaching the buffer's
    // end can end the voice. updateParams is needed for the envelope to take the new count.
    amp.releaseSteps = 100000.0f;
    voice.ampEnvelope.updateParams();
    auto& b = buffer(100);
    b.isLooping = true;
    b.loopStartPoint = 10.0f;
    b.loopEndPoint = 90.0f;
    voice.start(60, &b, 44100.0f, noteFrequency(60), 1.0f);
    // Released with false: the voice leaves the 10–90 loop and plays on to the end of the
    // 100-frame buffer. That is well within 20 chunks × 16 frames at step 1.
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
    // A 100-step attack means any chunk the envelope runs moves its output above 0.
    filter.attackSteps = 100.0f;
    voice.filterEnvelope.updateParams();
    voice.start(60, &buffer(10000), 44100.0f, noteFrequency(60), 1.0f);
    // Ten chunks with the filter off leave the envelope output at exactly 0. The first chunk with
    // multiple 4 turns the filter on and moves the envelope.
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
    // A second buffer, distinct from the fixture's, so the switch can be seen by pointer. Its
    // start point of 5 shows where the new sound begins.
    KeyedSampleBuffer other;
    other.init(44100.0f, 1, 100000);
    other.noteFrequency = noteFrequency(60);
    other.startPoint = 5.0f;
    voice.start(60, &b, 44100.0f, noteFrequency(60), 1.0f);
    prep();
    // While the amp envelope is in its pre-start fade, the old buffer must keep playing. The fade
    // lasts 10 ms of whole steps: 2756.25 × 0.01 ≈ 27.6, so 27 or 28 chunks.
    voice.restartSameNote(&other, 0.5f);
    int fadeChunks = 0;
    while (voice.ampEnvelope.isPreStarting() && fadeChunks < 100) {
        EXPECT_EQ(voice.sampleBuffer, &b);
        prep();
        ++fadeChunks;
    }
    EXPECT_GE(fadeChunks, 27);
    EXPECT_LE(fadeChunks, 28);
    // After the fade, the pending buffer, its start point and the new gain of 0.5 are all taken.
    EXPECT_EQ(voice.sampleBuffer, &other);
    EXPECT_EQ(voice.samplePosition, 5.0);
    EXPECT_FLOAT_EQ(voice.gain, 0.5f);
}

// From the rows: with strength 0 the cutoff is (multiple + 1) × base = 4 × base. Key tracking
// blends the base from a fixed frequency (at 0) to the sounding pitch (at 1), and pitch offset
// counts in that pitch. The envelope adds strength × (1 − scaling + scaling × volume). For
// example, 2 × (1 − 0.5 + 0.5 × 0.5) = 1.5 gives 5.5.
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
        // Each case starts a fresh note and stops it at the end, so no case carries state into the
        // next.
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

// One gain measurement: the filter's resonance, the test tone's frequency (0 is DC), the expected
// peak gain and its allowed error.
struct FilterCase {
    double resonance;
    double frequency;
    double expectedGain;
    double tolerance;
};

// The cutoff is 1000 Hz throughout. Only the second half of one second is measured, after the
// start-up transient has died. The 4000 Hz row shows the two-pole slope: two octaves above the
// cutoff, the gain is 1/16.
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
            // Peak magnitude over the last half second; dividing by the 0.5 input amplitude gives
            // the gain.
            if (i > 22050) peakOut = std::max(peakOut, std::fabs(static_cast<double>(y)));
        }
        EXPECT_NEAR(peakOut / 0.5, c.expectedGain, c.tolerance)
            << "resonance " << c.resonance << " at " << c.frequency << " Hz";
    }
}

// The coefficients as the table-based formulas give them, written out plainly.
std::array<double, 5> referenceCoefficients(double rate, double cutoff, double resonance) {
    // A one-cycle 2048-entry sine table. Reading it at a phase and at a quarter cycle later gives
    // the sine and cosine of the same angle, as the table-based formulas do.
    WaveTable sine;
    sine.resize(2048);
    sine.fillSine(1.0f);
    // theta is the cutoff as a fraction of Nyquist, capped at 0.99, so cutoffs at or above Nyquist
    // all map to the same coefficients.
    const double theta = std::min(2.0 * cutoff / rate, 0.99);
    const double s = sine.read(static_cast<float>(theta * 0.5));
    const double c = sine.read(static_cast<float>(theta * 0.5 + 0.25));
    const double d = resonance * 0.5 * s;
    const double beta = 0.5 * (1.0 - d) / (1.0 + d);
    const double gamma = (0.5 + beta) * c;
    const double alpha = (0.5 + beta - gamma) * 0.25;
    // Returns the numerator 2α, 4α, 2α (a 1:2:1 shape with its double zero at Nyquist), then the
    // denominator terms. At DC, 8α = 1 + 2β − 2γ equals the denominator, so the gain there is 1.
    return {2.0 * alpha, 4.0 * alpha, 2.0 * alpha, -2.0 * gamma, 2.0 * beta};
}

// The two-pole low-pass whose response the filter has, as a biquad: b1 and b2 of its
// denominator 1 + b1 z^-1 + b2 z^-2 (its numerator is fixed by DC gain 1 and the double zero at
// Nyquist). The filter runs another structure; its coefficients map back to these.
std::array<double, 2> denominatorOf(const VoiceLowPassFilter& filter) {
    // feedback = 2a - 1, drive = 2ga, inputDrive = 2g^2 a with a = 1 / (1 + gk + g^2).
    const double a = (filter.feedback + 1.0) / 2.0;
    // Solves inputDrive = 2g²a for g², using a recovered from the feedback.
    const double gSquared = filter.inputDrive / (2.0 * a);
    // From a = 1 / (1 + gk + g²): gk = 1/a − 1 − g².
    const double gk = 1.0 / a - 1.0 - gSquared;
    // The bilinear two-pole denominator, each term scaled by a so the leading term is 1.
    return {2.0 * (gSquared - 1.0) * a, (1.0 - gk + gSquared) * a};
}

// Cutoffs rise from 12 Hz by 3.7% per step, up to the sample rate, so the 0.99-of-Nyquist cap is
// covered too. 0.10000000149011612 is 0.1 rounded to float and widened to double.
TEST(VoiceLowPassFilterTest, ResponseIsThatOfTheTableFormulasBiquad) {
    VoiceLowPassFilter filter;
    for (const double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0}) {
        filter.init(rate);
        for (double cutoff = 12.0; cutoff < rate; cutoff *= 1.037) {
            for (const double resonance : {0.10000000149011612, 0.5011872, 1.0, 3.3, 10.0}) {
                filter.setParameters(cutoff, resonance);
                const auto expected = referenceCoefficients(rate, cutoff, resonance);
                // One structure with one response: g and k are consistent (drive^2 = (feedback + 1)
                // inputDrive).
                ASSERT_NEAR(filter.drive * filter.drive, (filter.feedback + 1.0) * filter.inputDrive,
                            1.0e-12 * std::max(1.0, filter.drive * filter.drive))
                    << rate << " Hz, cutoff " << cutoff << ", resonance " << resonance;
                // retention and inputDrive are tied: they sum to 1.
                ASSERT_NEAR(filter.retention, 1.0 - filter.inputDrive, 1.0e-12)
                    << rate << " Hz, cutoff " << cutoff << ", resonance " << resonance;
                const auto denominator = denominatorOf(filter);
                ASSERT_NEAR(denominator[0], expected[3], 1.0e-12)
                    << rate << " Hz, cutoff " << cutoff << ", resonance " << resonance;
                ASSERT_NEAR(denominator[1], expected[4], 1.0e-12)
                    << rate << " Hz, cutoff " << cutoff << ", resonance " << resonance;
            }
        }
    }
}

// The steady-state gain of the filter at a frequency: the magnitude of its response to a
// complex tone, a cosine through one filter and a sine through another, once every transient
// has died away.
double steadyStateGain(double rate, double cutoff, double resonance, double frequency) {
    // Two copies of one filter. Being linear, one copy's response to a cosine and the other's to a
    // sine are the real and imaginary parts of the response to a complex tone.
    VoiceLowPassFilter cosine, sine;
    for (auto* filter : {&cosine, &sine}) {
        filter->init(rate);
        filter->setParameters(cutoff, resonance);
    }
    // The slowest decay is that of a low cutoff with little damping.
    const int samples = 400000;
    const double step = 2.0 * std::numbers::pi * frequency / rate;
    double real = 0.0, imaginary = 0.0;
    for (int n = 0; n < samples; ++n) {
        // The phase is reduced to one cycle before the cast to float, so large sample counts do
        // not lose phase precision.
        const double phase = std::fmod(step * n, 2.0 * std::numbers::pi);
        // Each sample overwrites the last; only the final pair is used, after the transients have
        // gone.
        real = cosine.process(static_cast<float>(std::cos(phase)));
        imaginary = sine.process(static_cast<float>(std::sin(phase)));
    }
    // The magnitude of the complex output for a unit input is the gain.
    return std::hypot(real, imaginary);
}

// The expected gains must match to within 1e-6, relative for gains above 1. The 0.05 and 20
// resonance rows give the same gains as 0.1 and 10, which shows the clamp.
TEST(VoiceLowPassFilterTest, SteadyStateGainIsThatOfTheDirectFormFilterItReplaced) {
    // Gains of the direct-form two-pole filter this one replaced, computed from its
    // coefficients, clamps included: a cutoff of 5 Hz runs at 12 Hz, resonance below 0.1 or
    // above 10 at those bounds, and 30 kHz at 44.1 kHz at 0.99 of Nyquist.
    const struct {
        double rate, cutoff, resonance, frequency, gain;
    } cases[] = {
        {44100, 1000, 1, 0, 1},
        {44100, 1000, 1, 1000, 1.00011522},
        {44100, 1000, 1, 4000, 0.0610818705},
        {44100, 1000, 1, 250, 1.0305562},
        {44100, 1000, 0.1, 1000, 10.0011455},
        {44100, 1000, 0.5011872, 1000, 1.9954923},
        {44100, 1000, 2, 1000, 0.50005761},
        {44100, 1000, 10, 1000, 0.100011522},
        {44100, 1000, 0.05, 1000, 10.0011455},
        {44100, 1000, 20, 1000, 0.100011522},
        {44100, 1000, 0.1, 950, 7.33142901},
        {48000, 5, 1, 12, 1.41335339},
        {48000, 12, 0.1, 12, 2.06051593},
        {48000, 200, 0.25, 200, 4.01344374},
        {48000, 200, 0.25, 3000, 0.00436449572},
        {48000, 8000, 0.7, 8000, 1.42857429},
        {48000, 8000, 0.7, 16000, 0.120904048},
        {44100, 30000, 0.5, 21000, 1.03981556},
        {44100, 30000, 0.5, 10000, 1.00016142},
        {96000, 440, 0.3, 440, 3.3421324},
        {96000, 20000, 1.5, 20000, 0.666667672},
        {96000, 20000, 1.5, 40000, 0.0420145496},
    };
    for (const auto& c : cases) {
        // Single-precision input and output: float rounding, raised by the resonance.
        EXPECT_NEAR(steadyStateGain(c.rate, c.cutoff, c.resonance, c.frequency), c.gain,
                    1.0e-6 * std::max(1.0, c.gain))
            << c.rate << " Hz, cutoff " << c.cutoff << ", resonance " << c.resonance << ", at " << c.frequency
            << " Hz";
    }
}

// Two cutoff multiples, so the coefficients change between chunks. Exact equality of the cutoff
// and all four coefficients requires the right filter to hold exactly the left one's values.
TEST_F(EngineVoiceTest, BothChannelsTakeTheCoefficientsOfOneComputation) {
    voice.start(60, &buffer(4000), 44100.0f, noteFrequency(60), 1.0f);
    for (const float multiple : {4.0f, 9.0f}) {
        EXPECT_FALSE(prep(multiple));
        // Above the 12 Hz floor, so an active filter is being compared.
        EXPECT_GT(voice.leftFilter.lastCutoff, 12.0);
        EXPECT_EQ(voice.rightFilter.lastCutoff, voice.leftFilter.lastCutoff);
        EXPECT_EQ(voice.rightFilter.feedback, voice.leftFilter.feedback);
        EXPECT_EQ(voice.rightFilter.drive, voice.leftFilter.drive);
        EXPECT_EQ(voice.rightFilter.inputDrive, voice.leftFilter.inputDrive);
        EXPECT_EQ(voice.rightFilter.retention, voice.leftFilter.retention);
    }
}

// Cutoffs below 12 Hz, and NaN, go to 12. Resonance goes into [0.1 as float, 10], and NaN goes to
// the low bound. lastCutoff keeps 1e6 as given, while the coefficients cap it.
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
        // Alternating ±0.5 at full rate must stay finite for every clamped setting.
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE(std::isfinite(filter.process(i % 2 ? 0.5f : -0.5f))) << c.cutoff;
    }
    // A 5 Hz, 0.01 setting must give the same drive as 12 Hz, 0.1. A double 0.1 is below the float
    // bound and is raised to it as well.
    VoiceLowPassFilter filter;
    filter.init(44100.0);
    filter.setParameters(5.0, 0.01);
    VoiceLowPassFilter reference;
    reference.init(44100.0);
    reference.setParameters(12.0, 0.1);
    EXPECT_EQ(filter.drive, reference.drive);
    // The drive is overwritten so that a recompute would show. Passing the clamped values already
    // stored must leave it alone, which shows the change test compares against the clamped
    // settings.
    filter.drive = 123.0;
    filter.setParameters(12.0, 0.10000000149011612);
    EXPECT_EQ(filter.drive, 123.0) << "same settings: coefficients are not recomputed";
}

// The second sample is a quarter cycle on from phase 0, at the sine's peak.
TEST(WaveTableOscillatorTest, ReadsTheSineAndNormalisesAnyPhase) {
    WaveTableOscillator lfo;
    lfo.table.resize(256);
    lfo.table.fillSine(1.0f);
    lfo.init(256, 100.0, 25.0f);
    EXPECT_FLOAT_EQ(lfo.getSample(), 0.0f);
    EXPECT_NEAR(lfo.getSample(), 1.0f, 1e-6);
    // At 1e9 a float's spacing is 64, so the added 0.25 is lost. Whatever phase results, the value
    // must stay within ±1 and the phase must be brought back into [0, 1).
    lfo.phase = 1.0e9f + 0.25f;
    const float value = lfo.getSample();
    EXPECT_GE(value, -1.0f);
    EXPECT_LE(value, 1.0f);
    EXPECT_GE(lfo.phase, 0.0f);
    EXPECT_LT(lfo.phase, 1.0f);
    // −3.75 normalises to 0.25, the sine's peak.
    lfo.phase = -3.75f;
    EXPECT_NEAR(lfo.getSample(), 1.0f, 1e-6);
}

} // namespace
} // namespace tessaly
