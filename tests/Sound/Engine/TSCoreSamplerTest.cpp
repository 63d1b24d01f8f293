/*
 * Exercises the core sampler directly, without an engine: each test builds its own core, loads
 * synthetic samples from the test helpers, builds a key map, plays and stops notes, and renders
 * with renderCore. Results are checked in three ways: rendered values, a measured pitch, and the
 * voice and buffer state reached through core.data. Samples loaded after the key map is built are
 * only used once it is rebuilt. Because every test creates a fresh core, no state carries from one
 * test to the next.
 */
#include "Sound/Engine/TSCoreSampler.h"
#include "tests/TestSupport/Engine/EngineTestSupport.h"
#include "tests/TestSupport/PitchMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace tessaly {
namespace {

using test::ConstantSample;
using test::noteFrequency;
using test::renderCore;
using test::SineSample;

// Returns the first voice slot whose noteNumber equals the note, or -1 if none does, by a linear
// scan over all TSCoreSampler::voiceCount slots.
int voiceOf(TSCoreSampler& core, int note) {
    for (int i = 0; i < TSCoreSampler::voiceCount; ++i) {
        if (core.data->voices[static_cast<size_t>(i)].noteNumber == note) return i;
    }
    return -1;
}

TEST(TSCoreSamplerTest, RenderedPitchFollowsNoteAndPitchOffset) {
    struct Case {
        int note;
        float pitchOffset;
        double expectedFrequency;
    } cases[] = {
        {60, 0.0f, 261.6256},  {72, 0.0f, 523.2511},  {48, 0.0f, 130.8128},
        {60, 12.0f, 523.2511}, {67, -7.0f, 261.6256},
    };
    for (const auto& c : cases) {
        TSCoreSampler core;
        core.init(48000.0);
        SineSample sample(60, 48000.0, 96000);
        ASSERT_TRUE(core.loadSampleData(sample.descriptor));
        core.buildSimpleKeyMap();
        core.pitchOffset = c.pitchOffset;
        core.playNote(static_cast<unsigned>(c.note), 100);
        const auto out = renderCore(core, 24000);
        // Only the last 22000 of 24000 frames are measured, which leaves the onset of the note out
        // of the pitch estimate.
        EXPECT_NEAR(pitch_measure::frequency(std::span(out.left).subspan(2000, 22000), 48000.0),
                    c.expectedFrequency, c.expectedFrequency * 0.001)
            << "note " << c.note << " offset " << c.pitchOffset;
    }
}

// The distance is measured in Hz, not in semitones. Note 61 (277.18 Hz) lies 15.55 Hz above root
// 60 (261.63 Hz) but 16.48 Hz below root 62 (293.66 Hz), so it maps to 60. Notes outside the roots
// map to the nearer end: 0 maps to 60 and 127 maps to 62.
TEST(TSCoreSamplerTest, NearestRootKeyMapChoosesTheClosestRootInHertz) {
    TSCoreSampler core;
    ConstantSample low(60, 0.1f, 100);
    ConstantSample high(62, 0.2f, 100);
    ASSERT_TRUE(core.loadSampleData(low.descriptor));
    ASSERT_TRUE(core.loadSampleData(high.descriptor));
    core.buildSimpleKeyMap();
    const std::pair<unsigned, int> cases[] = {{61, 60}, {0, 60},  {59, 60}, {60, 60},
                                              {62, 62}, {63, 62}, {127, 62}};
    for (const auto& [note, root] : cases) {
        const auto* buffer = core.lookupSample(note, 100);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->noteNumber, root) << "note " << note;
    }
}

// Both layers share root 60, and velocity alone picks between them, with the boundary between 63
// and 64.
TEST(TSCoreSamplerTest, VelocityLayersAndRangedKeyMap) {
    TSCoreSampler core;
    ConstantSample soft(60, 0.1f, 100);
    soft.withVelocities(0, 63);
    ConstantSample loud(60, 0.2f, 100);
    loud.withVelocities(64, 127);
    ASSERT_TRUE(core.loadSampleData(soft.descriptor));
    ASSERT_TRUE(core.loadSampleData(loud.descriptor));
    core.buildSimpleKeyMap();
    EXPECT_EQ(core.lookupSample(60, 63)->minimumVelocity, 0);
    EXPECT_EQ(core.lookupSample(60, 64)->minimumVelocity, 64);

    // buildKeyMap honours the descriptor's note range 30 to 50, so 29 and 51 find nothing. With
    // only one buffer loaded, the velocity range 100 to 110 is not enforced.
    TSCoreSampler ranged;
    ConstantSample bass(40, 0.1f, 100);
    bass.descriptor.sampleDescriptor.minimumNoteNumber = 30;
    bass.descriptor.sampleDescriptor.maximumNoteNumber = 50;
    bass.withVelocities(100, 110);
    ASSERT_TRUE(ranged.loadSampleData(bass.descriptor));
    ranged.buildKeyMap();
    EXPECT_EQ(ranged.lookupSample(29, 100), nullptr);
    EXPECT_NE(ranged.lookupSample(30, 1), nullptr) << "a single buffer plays for every velocity";
    EXPECT_NE(ranged.lookupSample(50, 127), nullptr);
    EXPECT_EQ(ranged.lookupSample(51, 100), nullptr);
}

// Each voice adds 0.01 at velocity 127, so 64 voices sum to 0.64. The total is unchanged after a
// 65th note, which proves that the new note gets no voice and that no held note is taken from.
TEST(TSCoreSamplerTest, SixtyFiveNotesSoundAsSixtyFourWithoutStealing) {
    TSCoreSampler core;
    ConstantSample sample(60, 0.01f, 44100);
    ASSERT_TRUE(core.loadSampleData(sample.descriptor));
    core.buildSimpleKeyMap();
    for (unsigned note = 0; note < 64; ++note)
        core.playNote(note + 20, 127);
    const double before = renderCore(core, 64).left[63];
    core.playNote(100, 127);
    const auto after = renderCore(core, 64);
    EXPECT_NEAR(before, 0.64, 1e-4);
    EXPECT_NEAR(after.left[63], 0.64, 1e-4) << "the 65th note is silent and no held note is cut";
    EXPECT_EQ(core.soundingVoiceCount(), 64);
    EXPECT_EQ(voiceOf(core, 100), -1);
    for (unsigned note = 0; note < 64; ++note)
        EXPECT_GE(voiceOf(core, static_cast<int>(note + 20)), 0);
}

// The second playNote reuses the sounding voice rather than taking a new one. Within 432 frames
// the old sound falls below 0.05, and by frame 1500 the new note holds the sample's full 0.5.
TEST(TSCoreSamplerTest, PlayingASoundingNoteAgainRestartsTheSameVoiceThroughAFade) {
    TSCoreSampler core;
    ConstantSample sample(60, 0.5f, 44100);
    ASSERT_TRUE(core.loadSampleData(sample.descriptor));
    core.buildSimpleKeyMap();
    core.playNote(60, 127);
    renderCore(core, 160);
    core.playNote(60, 127);
    EXPECT_EQ(core.soundingVoiceCount(), 1);
    const auto out = renderCore(core, 1600);
    EXPECT_LT(test::peak(out.left, 400, 432), 0.05) << "the old sound fades to silence within 432 frames";
    EXPECT_NEAR(out.left[1500], 0.5, 1e-4) << "then the new attack";
}

// Each key is pressed and released twice under the pedal, yet the note still sounds after 1500
// frames. Lifting the pedal frees every voice within 32 frames.
TEST(TSCoreSamplerTest, SustainPedalHoldsReleasedKeysUntilItIsLifted) {
    TSCoreSampler core;
    ConstantSample sample(60, 0.5f, 441000);
    ASSERT_TRUE(core.loadSampleData(sample.descriptor));
    core.buildSimpleKeyMap();
    core.sustainPedal(true);
    core.playNote(60, 127);
    core.stopNote(60, false);
    core.playNote(60, 127);
    core.stopNote(60, false);
    EXPECT_GT(test::peak(renderCore(core, 1600).left, 1500), 0.4) << "sustained";
    core.sustainPedal(false);
    renderCore(core, 32);
    EXPECT_EQ(core.soundingVoiceCount(), 0) << "released once the pedal is up";
}

// Monophonic mode always uses voice 0. Without legato, the new note pre-starts the amplitude
// envelope; with legato, it keeps the envelope running.
TEST(TSCoreSamplerTest, MonophonicReturnsToTheHeldKeyWithRestartOrLegato) {
    for (const bool legato : {false, true}) {
        TSCoreSampler core;
        ConstantSample sample(60, 0.5f, 441000);
        ASSERT_TRUE(core.loadSampleData(sample.descriptor));
        core.buildSimpleKeyMap();
        core.isMonophonic = true;
        core.isLegato = legato;
        auto& voice = core.data->voices[0];
        core.playNote(60, 127);
        renderCore(core, 64);
        core.playNote(64, 127);
        EXPECT_EQ(voice.noteNumber, 64);
        EXPECT_EQ(voice.ampEnvelope.isPreStarting(), !legato) << "legato " << legato;
        renderCore(core, 1600);
        // Releasing 64 returns the voice to the still-held key 60 at its frequency. Without
        // legato, the return uses velocity 100, giving a note volume of 100/127, about 0.787,
        // rather than the 127 the key was played with.
        core.stopNote(64, false);
        EXPECT_EQ(voice.noteNumber, 60);
        EXPECT_FLOAT_EQ(voice.noteFrequency, noteFrequency(60));
        if (!legato) {
            EXPECT_FLOAT_EQ(voice.noteVolume, 100.0f / 127.0f);
        }
        EXPECT_EQ(core.soundingVoiceCount(), 1);
    }
}

// An immediate stop of key 60 silences nothing audible, because 64 owns the voice, but it leaves
// 60 marked as held. Releasing 64 therefore still returns the voice to 60.
TEST(TSCoreSamplerTest, MonophonicImmediateStopLeavesTheKeyMarkedHeld) {
    TSCoreSampler core;
    ConstantSample sample(60, 0.5f, 441000);
    ASSERT_TRUE(core.loadSampleData(sample.descriptor));
    core.buildSimpleKeyMap();
    core.isMonophonic = true;
    core.playNote(60, 127);
    core.playNote(64, 127);
    core.stopNote(60, true);
    core.stopNote(64, false);
    EXPECT_EQ(core.data->voices[0].noteNumber, 60);
}

// The layers cover velocities 0 to 10 and 11 to 20. The return to key 60 at velocity 100 finds
// neither layer, so the voice is released instead of retuned, and no voice remains after 32
// frames.
TEST(TSCoreSamplerTest, MonophonicReleaseWhoseHeldKeyHasNoSampleReleasesTheVoice) {
    TSCoreSampler core;
    ConstantSample soft(60, 0.5f, 441000);
    soft.withVelocities(0, 10);
    ConstantSample medium(60, 0.5f, 441000);
    medium.withVelocities(11, 20);
    ASSERT_TRUE(core.loadSampleData(soft.descriptor));
    ASSERT_TRUE(core.loadSampleData(medium.descriptor));
    core.buildSimpleKeyMap();
    core.isMonophonic = true;
    core.playNote(60, 5);
    core.playNote(64, 15);
    renderCore(core, 1600);
    core.stopNote(64, false); // key 60 is held, but velocity 100 finds no layer
    renderCore(core, 32);
    EXPECT_EQ(core.soundingVoiceCount(), 0);
}

// stopAllVoices frees the sounding voice and makes later playNote calls produce exactly zero
// output. restartVoices is what lets notes sound again.
TEST(TSCoreSamplerTest, StopAllIgnoresNotesUntilVoicesRestart) {
    TSCoreSampler core;
    ConstantSample sample(60, 0.5f, 44100);
    ASSERT_TRUE(core.loadSampleData(sample.descriptor));
    core.buildSimpleKeyMap();
    core.playNote(60, 127);
    core.stopAllVoices();
    EXPECT_EQ(core.soundingVoiceCount(), 0);
    core.playNote(62, 127);
    EXPECT_EQ(test::peak(renderCore(core, 64).left), 0.0);
    core.restartVoices();
    core.playNote(62, 127);
    EXPECT_GT(test::peak(renderCore(core, 64).left), 0.0);
}

// A new core has no valid key map, so a note played before buildSimpleKeyMap takes no voice. After
// the second load, note 80 still maps to root 40 until the map is rebuilt.
TEST(TSCoreSamplerTest, SampleLoadedAfterTheKeyMapPlaysOnlyAfterARebuild) {
    TSCoreSampler core;
    EXPECT_FALSE(core.isKeyMapValid());
    ConstantSample first(40, 0.1f, 1000);
    ASSERT_TRUE(core.loadSampleData(first.descriptor));
    core.playNote(40, 127);
    EXPECT_EQ(core.soundingVoiceCount(), 0) << "no key map yet";
    core.buildSimpleKeyMap();
    ConstantSample second(80, 0.2f, 1000);
    ASSERT_TRUE(core.loadSampleData(second.descriptor));
    EXPECT_EQ(core.lookupSample(80, 100)->noteNumber, 40);
    core.buildSimpleKeyMap();
    EXPECT_EQ(core.lookupSample(80, 100)->noteNumber, 80);
}

// Loop points of at most 1 are read as fractions of the end point, and larger ones as frame
// positions. An end point of 0 means the last frame, so a 1001-frame sample gives 0.25 → 250 and a
// loop end of 0 → 1000. With an end point of 800, the fractions 0.5 and 0.75 give 400 and 600.
TEST(TSCoreSamplerTest, LoopPointsAreFractionsOfTheEndPointOrFrames) {
    struct Case {
        float loopStart, loopEnd, endPoint, expectedStart, expectedEnd;
    } cases[] = {
        {0.25f, 0.75f, 0.0f, 250.0f, 750.0f},
        {0.25f, 0.0f, 0.0f, 250.0f, 1000.0f},
        {100.0f, 600.0f, 0.0f, 100.0f, 600.0f},
        {0.5f, 0.75f, 800.0f, 400.0f, 600.0f},
    };
    for (const auto& c : cases) {
        TSCoreSampler core;
        ConstantSample sample(60, 0.1f, 1001);
        auto& d = sample.descriptor.sampleDescriptor;
        d.isLooping = true;
        d.loopStartPoint = c.loopStart;
        d.loopEndPoint = c.loopEnd;
        d.endPoint = c.endPoint;
        ASSERT_TRUE(core.loadSampleData(sample.descriptor));
        const auto& buffer = *core.data->sampleBuffers.back();
        EXPECT_TRUE(buffer.isLooping);
        EXPECT_FLOAT_EQ(buffer.loopStartPoint, c.expectedStart);
        EXPECT_FLOAT_EQ(buffer.loopEndPoint, c.expectedEnd);
        // loadSampleData writes the resolved loop end back into the descriptor it was given.
        if (c.loopEnd == 0.0f) {
            EXPECT_EQ(d.loopEndPoint, 1000.0f) << "the caller's descriptor is updated too";
        }
    }
}

// Each descriptor below must make loadSampleData return false and store no buffer. The last case
// asks for 200 × 2,000,000,000 values, which exceeds the range of a 32-bit int.
TEST(TSCoreSamplerTest, RejectsSamplesThatCannotBePlayed) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float rootFrequency, sampleRate;
        int channels, frames;
        bool hasData;
    } cases[] = {
        {"root 0", 0.0f, 44100.0f, 1, 100, true},
        {"root negative", -5.0f, 44100.0f, 1, 100, true},
        {"root NaN", nan, 44100.0f, 1, 100, true},
        {"rate 0", 261.6f, 0.0f, 1, 100, true},
        {"rate negative", 261.6f, -1.0f, 1, 100, true},
        {"rate NaN", 261.6f, nan, 1, 100, true},
        {"no frames", 261.6f, 44100.0f, 1, 0, true},
        {"no channels", 261.6f, 44100.0f, 0, 100, true},
        {"no data", 261.6f, 44100.0f, 1, 100, false},
        {"too large", 261.6f, 44100.0f, 200, 2000000000, true},
    };
    for (const auto& c : cases) {
        TSCoreSampler core;
        ConstantSample sample(60, 0.1f, 100);
        sample.descriptor.sampleDescriptor.noteFrequency = c.rootFrequency;
        sample.descriptor.sampleRate = c.sampleRate;
        sample.descriptor.channelCount = c.channels;
        sample.descriptor.sampleCount = c.frames;
        if (!c.hasData) sample.descriptor.data = nullptr;
        EXPECT_FALSE(core.loadSampleData(sample.descriptor)) << c.what;
        EXPECT_TRUE(core.data->sampleBuffers.empty()) << c.what;
    }
}

// The sample has 100 frames, so 99 is the last index. A start of 5000 clamps to 99, and an end of
// 0 or 1e9 becomes 99. Loops that are reversed (60..40) or empty (50..50, or one collapsed onto a
// clamped start) are dropped, while 20..50 stays looping.
TEST(TSCoreSamplerTest, ClampsPointsIntoTheBufferAndDropsEmptyLoops) {
    struct Case {
        float start, end, loopStart, loopEnd;
        float expectedStart, expectedEnd;
        bool expectedLooping;
    } cases[] = {
        {5000.0f, 0.0f, 0.0f, 0.0f, 99.0f, 99.0f, false},
        {10.0f, 1.0e9f, 20.0f, 50.0f, 10.0f, 99.0f, true},
        {0.0f, 0.0f, 60.0f, 40.0f, 0.0f, 99.0f, false},
        {0.0f, 0.0f, 50.0f, 50.0f, 0.0f, 99.0f, false},
    };
    for (const auto& c : cases) {
        TSCoreSampler core;
        ConstantSample sample(60, 0.1f, 100);
        auto& d = sample.descriptor.sampleDescriptor;
        d.startPoint = c.start;
        d.endPoint = c.end;
        d.isLooping = true;
        d.loopStartPoint = c.loopStart;
        d.loopEndPoint = c.loopEnd;
        ASSERT_TRUE(core.loadSampleData(sample.descriptor));
        const auto& buffer = *core.data->sampleBuffers.back();
        EXPECT_FLOAT_EQ(buffer.startPoint, c.expectedStart);
        EXPECT_FLOAT_EQ(buffer.endPoint, c.expectedEnd);
        EXPECT_EQ(buffer.isLooping, c.expectedLooping);
        EXPECT_GE(buffer.loopStartPoint, 0.0f);
        EXPECT_LE(buffer.loopEndPoint, 99.0f);
    }
    // A start point past the end plays at most a frame and ends instead of reading past the buffer.
    TSCoreSampler core;
    ConstantSample sample(60, 0.1f, 100);
    sample.descriptor.sampleDescriptor.startPoint = 5000.0f;
    ASSERT_TRUE(core.loadSampleData(sample.descriptor));
    core.buildSimpleKeyMap();
    core.playNote(60, 127);
    renderCore(core, 64);
    EXPECT_EQ(core.soundingVoiceCount(), 0);
}

// Three interleaved channels of three frames are stored channel after channel, so channel 0 reads
// 1, 4 and 7.
TEST(TSCoreSamplerTest, DeinterleavesWithTheRealChannelCount) {
    const std::vector<float> interleaved{1, 2, 3, 4, 5, 6, 7, 8, 9};
    TSCoreSampler core;
    ConstantSample sample(60, 0.0f, 3);
    sample.descriptor.isInterleaved = true;
    sample.descriptor.channelCount = 3;
    sample.descriptor.data = interleaved.data();
    ASSERT_TRUE(core.loadSampleData(sample.descriptor));
    const auto& buffer = *core.data->sampleBuffers.back();
    const float* s = buffer.samples.get();
    EXPECT_EQ(std::vector<float>(s, s + 3), (std::vector<float>{1, 4, 7}));
    EXPECT_EQ(std::vector<float>(s + 3, s + 6), (std::vector<float>{2, 5, 8}));
    EXPECT_EQ(std::vector<float>(s + 6, s + 9), (std::vector<float>{3, 6, 9}));
}

TEST(TSCoreSamplerTest, StereoSamplesPlayLeftAndRightChannels) {
    std::vector<float> planar(2000);
    std::fill(planar.begin(), planar.begin() + 1000, 0.25f);
    std::fill(planar.begin() + 1000, planar.end(), -0.5f);
    TSCoreSampler core;
    ConstantSample sample(60, 0.0f, 1000);
    sample.descriptor.channelCount = 2;
    sample.descriptor.data = planar.data();
    ASSERT_TRUE(core.loadSampleData(sample.descriptor));
    core.buildSimpleKeyMap();
    core.playNote(60, 127);
    const auto out = renderCore(core, 64);
    EXPECT_FLOAT_EQ(out.left[40], 0.25f);
    EXPECT_FLOAT_EQ(out.right[40], -0.5f);
}

// Notes sent before any sample or key map exists, and the out-of-range note 200, produce no
// output. Afterwards the core plays normally, even though init was never called.
TEST(TSCoreSamplerTest, NotesBeforeInitAndOutOfRangeNotesAreSafe) {
    TSCoreSampler core;
    core.playNote(60, 127);
    core.stopNote(60, false);
    core.playNote(200, 127);
    core.stopNote(200, true);
    EXPECT_EQ(test::peak(renderCore(core, 64).left), 0.0);
    ConstantSample sample(60, 0.5f, 1000);
    ASSERT_TRUE(core.loadSampleData(sample.descriptor));
    core.buildSimpleKeyMap();
    core.playNote(60, 127);
    EXPECT_FLOAT_EQ(renderCore(core, 64).left[40], 0.5f) << "the core is ready to play before init()";
}

TEST(TSCoreSamplerTest, VoicesKeepPlayingFromUnloadedSamplesUntilTheyEnd) {
    TSCoreSampler core;
    core.setADSRReleaseDurationSeconds(0.01f);
    ConstantSample sample(60, 0.5f, 44100);
    ASSERT_TRUE(core.loadSampleData(sample.descriptor));
    core.buildSimpleKeyMap();
    core.playNote(60, 127);
    renderCore(core, 64);
    core.unloadAllSamples();
    EXPECT_FALSE(core.isKeyMapValid());
    EXPECT_FLOAT_EQ(renderCore(core, 64).left[10], 0.5f);
    core.stopNote(60, false);
    renderCore(core, 4410);
    EXPECT_EQ(core.soundingVoiceCount(), 0);
    core.playNote(60, 127);
    EXPECT_EQ(core.soundingVoiceCount(), 0);
}

// The frequency table entry replaces note 60's equal-tempered 261.63 Hz for notes started
// afterwards, so the sine measures 300 Hz within 0.3 Hz.
TEST(TSCoreSamplerTest, NoteFrequencyTableChangesNotesStartedAfterwards) {
    TSCoreSampler core;
    core.init(48000.0);
    SineSample sample(60, 48000.0, 96000);
    ASSERT_TRUE(core.loadSampleData(sample.descriptor));
    core.buildSimpleKeyMap();
    core.setNoteFrequency(60, 300.0f);
    core.playNote(60, 100);
    const auto out = renderCore(core, 24000);
    EXPECT_NEAR(pitch_measure::frequency(std::span(out.left).subspan(2000, 22000), 48000.0), 300.0, 0.3);
}

// Durations are kept in seconds and converted to envelope steps when init runs. At 96 kHz there is
// one step per 16-frame chunk, which is 6000 steps a second, so a 0.5 s attack becomes 3000 steps.
TEST(TSCoreSamplerTest, EnvelopeAccessorsKeepSecondsAcrossSampleRates) {
    TSCoreSampler core;
    core.setADSRAttackDurationSeconds(0.5f);
    core.setFilterReleaseDurationSeconds(2.0f);
    core.setPitchSustainFraction(0.25f);
    core.init(96000.0);
    EXPECT_FLOAT_EQ(core.getADSRAttackDurationSeconds(), 0.5f);
    EXPECT_FLOAT_EQ(core.getFilterReleaseDurationSeconds(), 2.0f);
    EXPECT_FLOAT_EQ(core.getPitchSustainFraction(), 0.25f);
    EXPECT_FLOAT_EQ(core.data->ampEnvelopeParameters.attackSteps, 0.5f * 6000.0f);

    // NaN settings and rates that are no positive number change nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    core.setADSRAttackDurationSeconds(nan);
    core.setPitchSustainFraction(nan);
    // A zero, negative, NaN or infinite rate makes init return -1 and keeps the 96000 rate. The
    // NaN setter calls above likewise leave the stored seconds and fraction as they were.
    for (const double rate : {0.0, -48000.0, static_cast<double>(nan), HUGE_VAL}) {
        EXPECT_EQ(core.init(rate), -1) << rate;
        EXPECT_EQ(core.sampleRate, 96000.0f) << rate;
    }
    EXPECT_FLOAT_EQ(core.getADSRAttackDurationSeconds(), 0.5f);
    EXPECT_FLOAT_EQ(core.getPitchSustainFraction(), 0.25f);
}

// With INT32_MIN as the lower bound, the range still covers every note from 0 to 64 and rejects
// 65.
TEST(TSCoreSamplerTest, ExtremeNoteNumbersOfADescriptorMapByFrequency) {
    TSCoreSampler core;
    ConstantSample sample(60, 0.1f, 100);
    sample.descriptor.sampleDescriptor.minimumNoteNumber = std::numeric_limits<int32_t>::min();
    sample.descriptor.sampleDescriptor.maximumNoteNumber = 64;
    ASSERT_TRUE(core.loadSampleData(sample.descriptor));
    core.buildKeyMap();
    EXPECT_NE(core.lookupSample(0, 100), nullptr) << "the lowest bound lies below every note";
    EXPECT_EQ(core.lookupSample(65, 100), nullptr);

    // A buffer whose root note is INT32_MIN refuses to init and stores no values.
    KeyedSampleBuffer buffer;
    EXPECT_FALSE(buffer.init(44100.0f, 1, std::numeric_limits<int32_t>::min()));
    EXPECT_EQ(buffer.storedValueCount(), 0);
}

// Unloading while a voice still reads the first sample parks that set in replacedSets instead of
// freeing it.
TEST(TSCoreSamplerTest, ASetReplacedWhileAVoicePlaysItIsFreedOnceThatVoiceMovesOn) {
    TSCoreSampler core;
    ConstantSample first(60, 0.5f, 44100);
    ASSERT_TRUE(core.loadSampleData(first.descriptor));
    core.buildSimpleKeyMap();
    core.playNote(60, 127);
    core.playNote(60, 127); // a restart: the same buffer waits for the fade to end
    renderCore(core, 1600);
    core.unloadAllSamples();
    EXPECT_NE(core.data->replacedSets, nullptr) << "the voice still plays the first sample";

    ConstantSample second(60, 0.25f, 44100);
    ASSERT_TRUE(core.loadSampleData(second.descriptor));
    core.buildSimpleKeyMap();
    // Once the voice is stopped and replayed on the new sample, no voice reads the old set, so
    // retireUnusedSampleSets frees it and the output is the new 0.25.
    core.stopNote(60, true);
    core.playNote(60, 127);
    core.retireUnusedSampleSets();
    EXPECT_EQ(core.data->replacedSets, nullptr) << "no voice reads the first sample any more";
    EXPECT_FLOAT_EQ(renderCore(core, 64).left[40], 0.25f);
}

// A 10 s release keeps the envelope running through the whole test. After release, the voice
// either keeps cycling through the 100..900 loop and sounds on, or runs on to the 1000-frame end
// and is freed.
TEST(TSCoreSamplerTest, LoopThroughReleaseDecidesWhetherAReleasedLoopEndsAtTheEndPoint) {
    for (const bool loopThruRelease : {false, true}) {
        TSCoreSampler core;
        core.setADSRReleaseDurationSeconds(10.0f);
        core.loopThruRelease = loopThruRelease;
        ConstantSample sample(60, 0.5f, 1000);
        sample.descriptor.sampleDescriptor.isLooping = true;
        sample.descriptor.sampleDescriptor.loopStartPoint = 100.0f;
        sample.descriptor.sampleDescriptor.loopEndPoint = 900.0f;
        ASSERT_TRUE(core.loadSampleData(sample.descriptor));
        core.buildSimpleKeyMap();
        core.playNote(60, 127);
        renderCore(core, 2000);
        core.stopNote(60, false);
        renderCore(core, 2000);
        EXPECT_EQ(core.soundingVoiceCount(), loopThruRelease ? 1 : 0)
            << "loop through release " << loopThruRelease;
    }
}

TEST(TSCoreSamplerTest, GlobalAndVoiceVibratoSwingThePitchByTheirDepth) {
    // At 48 kHz the oscillators step 3000 times a second: 375 Hz is a cycle of 8 chunks.
    for (const bool global : {true, false}) {
        TSCoreSampler core;
        core.init(48000.0);
        (global ? core.vibratoDepth : core.voiceVibratoDepth) = 1.0f;
        (global ? core.vibratoFrequency : core.voiceVibratoFrequency) = 375.0f;
        ConstantSample sample(60, 0.5f, 48000, 48000.0);
        ASSERT_TRUE(core.loadSampleData(sample.descriptor));
        core.buildSimpleKeyMap();
        core.playNote(60, 127);
        for (int chunk = 0; chunk < 16; ++chunk) {
            renderCore(core, 16);
            // After rendering chunk k, the multiplier is 2^(sin(2πk/8)/12). For example, chunk 2
            // gives sin(π/2) = 1, a multiplier of about 1.0595, which is one semitone up.
            const double semitones = std::sin(2.0 * std::numbers::pi * chunk / 8.0);
            EXPECT_NEAR(core.data->voices[0].pitchMultiplier, std::exp2(semitones / 12.0), 1e-6)
                << (global ? "global" : "voice") << " chunk " << chunk;
        }
    }
}

// The note sounds for three chunks and is then stopped at once and replayed on voice 0. After one
// more chunk, a restarted oscillator sits at phase 0, while a free-running one has reached phase
// 3/8, the fourth chunk's position.
TEST(TSCoreSamplerTest, VoiceVibratoRestartsWithEachNoteOnlyWhenAsked) {
    for (const bool restart : {false, true}) {
        TSCoreSampler core;
        core.init(48000.0);
        core.voiceVibratoDepth = 1.0f;
        core.voiceVibratoFrequency = 375.0f;
        core.restartVoiceLFO = restart;
        ConstantSample sample(60, 0.5f, 48000, 48000.0);
        ASSERT_TRUE(core.loadSampleData(sample.descriptor));
        core.buildSimpleKeyMap();
        core.playNote(60, 127);
        renderCore(core, 3 * 16);
        core.stopNote(60, true);
        core.playNote(60, 127);
        renderCore(core, 16);
        const double phase = restart ? 0.0 : 3.0 / 8.0;
        EXPECT_NEAR(core.data->voices[0].pitchMultiplier,
                    std::exp2(std::sin(2.0 * std::numbers::pi * phase) / 12.0), 1e-6)
            << "restart " << restart;
    }
}

} // namespace
} // namespace tessaly
