/*
 * Drives the sampler kernel directly through its C-style entry functions and through setParameter
 * and getParameter, with no node or parameter tree in between. The fixture creates a kernel for
 * each test but leaves init to the test, because several tests check behaviour before init: there,
 * note commands apply at once, while after init they are queued and applied by the next render.
 * Rendering goes through test::renderKernel in host blocks. The kernel works in chunks of 16
 * frames and applies queued values and ramp steps at the start of each chunk. The last test
 * replays one script at several block sizes and requires identical output.
 */
#include "Sound/Engine/TSSamplerDSP.h"
#include "Sound/Engine/TSSamplerParameters.h"
#include "tests/TestSupport/Engine/EngineTestSupport.h"
#include "tests/TestSupport/PitchMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace tessaly {
namespace {

using test::ConstantSample;
using test::SineSample;

// sampleTime carries across render calls, so consecutive renders continue one timeline.
class TSSamplerDSPTest : public ::testing::Test {
protected:
    void SetUp() override { dsp.reset(dspCreate(44100.0, 2)); }

    void initialise(double rate = 44100.0) { dsp->init(2, rate); }
    test::Stereo render(int frames, int block = 512) {
        return test::renderKernel(*dsp, frames, sampleTime, block);
    }

    std::unique_ptr<TSSamplerDSP> dsp;
    int64_t sampleTime = 0;
};

// Each case pairs decibels with the stored factor 10^(-dB/20): 0 dB gives 1, -20 dB gives 10 and
// 20 dB gives 0.1. The 16-frame render lets the queued value apply, and the read-back returns
// decibels, not the factor.
TEST_F(TSSamplerDSPTest, ResonanceIsSetInDecibelsAndStoredAsALinearFactor) {
    initialise();
    const std::pair<float, float> cases[] = {
        {6.0f, 0.5011872f}, {0.0f, 1.0f}, {-20.0f, 10.0f}, {20.0f, 0.1f}};
    for (const auto& [decibels, factor] : cases) {
        dsp->setParameter(filterResonanceAddress, decibels, false);
        render(16);
        EXPECT_NEAR(dsp->linearResonance, factor, 1e-6) << decibels << " dB";
        EXPECT_NEAR(dsp->getParameter(filterResonanceAddress), decibels, 1e-4);
    }
}

// The threshold is strictly above one half: 0.5 is off and 0.51 is on. The read-back is exactly 1
// or 0, and the flag changes with no init and no render.
TEST_F(TSSamplerDSPTest, FlagsAreOnAboveOneHalf) {
    const std::pair<float, bool> cases[] = {{0.5f, false}, {0.51f, true}, {1.0f, true}, {0.0f, false}};
    for (const auto& [value, on] : cases) {
        dsp->setParameter(filterEnableAddress, value, false);
        EXPECT_EQ(dsp->isFilterEnabled, on) << value;
        EXPECT_EQ(dsp->getParameter(filterEnableAddress), on ? 1.0f : 0.0f);
    }
}

TEST_F(TSSamplerDSPTest, ProcessStepsOncePerChunkOfSixteen) {
    initialise();
    // Thirty-seven frames in one 37-frame host block split into chunks of 16, 16 and 5. The global
    // LFO advances one increment per chunk, three in all.
    const float increment = dsp->data->globalLFO.phaseIncrement;
    render(37, 37);
    EXPECT_NEAR(dsp->data->globalLFO.phase, 3 * increment, 1e-7) << "chunks of 16, 16 and 5";
}

TEST_F(TSSamplerDSPTest, RampedValuesApplyNextChunkOrSpreadOverTheRampDuration) {
    initialise();
    // With a ramp duration of 0, a queued value is not visible before a render and then holds from
    // the next chunk.
    dsp->setParameter(pitchBendAddress, 2.0f, false);
    EXPECT_EQ(dsp->pitchOffset, 0.0f);
    render(16);
    EXPECT_EQ(dsp->pitchOffset, 2.0f) << "duration 0: the new value holds from the next chunk";

    // 0.02 s at 44100 Hz is 882 samples. The ramp begins with the first chunk, and each chunk
    // takes the value for its start offset. After 448 frames the last chunk started at 432, so
    // pitch has gone 432/882 of the way from 2 to 0.
    dsp->setParameter(rampDurationAddress, 0.02f, false);
    dsp->setParameter(pitchBendAddress, 0.0f, false);
    render(448);
    EXPECT_NEAR(dsp->pitchOffset, 2.0f * (1.0f - 432.0f / 882.0f), 1e-5) << "882 samples at 44100 Hz";
    // The total is now 896 frames, and the last chunk started at 880, still short of 882; the next
    // chunk, at 896, lands exactly on the target.
    render(448);
    EXPECT_GT(dsp->pitchOffset, 0.0f) << "the chunk at 880 samples is still on its way";
    render(16);
    EXPECT_EQ(dsp->pitchOffset, 0.0f);
}

// beforeRendering is what reads back right after setParameter. A queued write still shows the old
// value (1 for master volume, 4 for cutoff), while an immediate write shows at once. Rows marked
// uninitialised write before init and render after it, so a queued value must survive init.
TEST_F(TSSamplerDSPTest, RampedValuesReadBackAfterTheNextChunkUnlessImmediate) {
    struct Case {
        bool initialised;
        uint64_t address;
        float value;
        bool immediate;
        float beforeRendering;
    } cases[] = {
        {true, masterVolumeAddress, 0.5f, false, 1.0f},   {true, masterVolumeAddress, 0.25f, true, 0.25f},
        {true, filterResonanceAddress, 6.0f, true, 6.0f}, {true, filterCutoffAddress, 8.0f, false, 4.0f},
        {false, masterVolumeAddress, 0.5f, false, 1.0f},  {false, pitchBendAddress, 3.0f, true, 3.0f},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh kernel so that values from earlier cases cannot leak into it.
        dsp.reset(dspCreate(44100.0, 2));
        if (c.initialised) initialise();
        dsp->setParameter(c.address, c.value, c.immediate);
        EXPECT_NEAR(dsp->getParameter(c.address), c.beforeRendering, 1e-5)
            << "address " << c.address << (c.immediate ? " immediate" : "");
        if (!c.initialised) initialise();
        render(16);
        EXPECT_NEAR(dsp->getParameter(c.address), c.value, 1e-5)
            << "address " << c.address << " after a chunk";
    }
}

// Before init the entry function applies at once. After init the read-back already shows false,
// and the kernel's flag is false after a render.
TEST_F(TSSamplerDSPTest, LoopThruReleaseSetByItsEntryFunctionReadsBack) {
    dspSetLoopThruRelease(dsp.get(), true);
    EXPECT_EQ(dsp->getParameter(loopThruReleaseAddress), 1.0f);
    initialise();
    dspSetLoopThruRelease(dsp.get(), false);
    EXPECT_EQ(dsp->getParameter(loopThruReleaseAddress), 0.0f);
    render(16);
    EXPECT_FALSE(dsp->loopThruRelease);
}

// The ramp duration is kept in seconds, so it survives init at a new rate and is converted there:
// 0.02 s at 48000 Hz is 960 samples. After 480 frames the last chunk started at 464, so pitch is
// 464/960 of the way from 0 to 2.
TEST_F(TSSamplerDSPTest, RampDurationReadsBackInSecondsAndIsKeptUntilInit) {
    dsp->setParameter(rampDurationAddress, 0.02f, false);
    EXPECT_FLOAT_EQ(dsp->getParameter(rampDurationAddress), 0.02f);
    initialise(48000.0);
    EXPECT_FLOAT_EQ(dsp->getParameter(rampDurationAddress), 0.02f);
    dsp->setParameter(pitchBendAddress, 2.0f, false);
    render(480);
    EXPECT_NEAR(dsp->pitchOffset, 2.0f * 464.0f / 960.0f, 1e-5) << "0.02 s at 48000 Hz is 960 samples";
}

// Each case renders before reading back, so the expected value is what the kernel kept: master
// volume at most 1, cutoff at least 1, sustain at least 0, key tracking at most 2, attack at most
// 1000 and ramp duration at least 0. After NaN, master volume reads 1.
TEST_F(TSSamplerDSPTest, OutOfRangeAndNaNValuesAndUnknownAddresses) {
    initialise();
    struct Case {
        uint64_t address;
        float value;
        float expected;
    } cases[] = {
        {masterVolumeAddress, 5.0f, 1.0f},
        {masterVolumeAddress, std::numeric_limits<float>::quiet_NaN(), 1.0f},
        {filterCutoffAddress, 0.0f, 1.0f},
        {sustainLevelAddress, -3.0f, 0.0f},
        {keyTrackingAddress, 9.0f, 2.0f},
        {attackDurationAddress, std::numeric_limits<float>::infinity(), 1000.0f},
        {rampDurationAddress, -1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        dsp->setParameter(c.address, c.value, false);
        render(16);
        EXPECT_FLOAT_EQ(dsp->getParameter(c.address), c.expected)
            << "address " << c.address << " value " << c.value;
    }
}

// rampDurationAddress is the highest address compared here. Writes to 33, 64 and 1000, queued or
// immediate, read back 0 and leave every lower address unchanged after a render.
TEST_F(TSSamplerDSPTest, AddressesPastTheRampDurationChangeNothing) {
    initialise();
    std::vector<float> before;
    for (uint64_t address = 0; address <= rampDurationAddress; ++address)
        before.push_back(dsp->getParameter(address));
    for (const uint64_t address : {33ull, 64ull, 1000ull}) {
        for (const bool immediate : {false, true})
            dsp->setParameter(address, 7.0f, immediate);
        EXPECT_EQ(dsp->getParameter(address), 0.0f);
    }
    render(16);
    for (uint64_t address = 0; address <= rampDurationAddress; ++address)
        EXPECT_EQ(dsp->getParameter(address), before[address]) << "address " << address;
}

// Nothing passes through a tree here, so the kernel's own initial values must give unity pitch:
// note 60 on a sine rooted at 60 must measure 261.6256 Hz between frames 2000 and 24000.
TEST_F(TSSamplerDSPTest, AKernelWithoutTheTreeValuesPlaysInTune) {
    initialise(48000.0);
    SineSample sample(60, 48000.0, 96000);
    dspLoadSampleData(dsp.get(), &sample.descriptor);
    dspBuildSimpleKeyMap(dsp.get());
    dspPlayNote(dsp.get(), 60, 100);
    const auto out = render(24000);
    EXPECT_NEAR(pitch_measure::frequency(std::span(out.left).subspan(2000, 22000), 48000.0), 261.6256, 0.3);
}

// Before init, play and stop change the voice count at once. After init they wait for a render.
// deinit applies whatever is still queued, after which commands apply at once again.
TEST_F(TSSamplerDSPTest, EntryFunctionsApplyAtOnceBeforeInitAndAtTheNextRenderAfter) {
    ConstantSample sample(60, 0.5f, 44100);
    dspLoadSampleData(dsp.get(), &sample.descriptor);
    dspBuildSimpleKeyMap(dsp.get());
    dspPlayNote(dsp.get(), 60, 127);
    EXPECT_EQ(dsp->activeVoiceCount(), 1);
    dspStopNote(dsp.get(), 60, true);
    EXPECT_EQ(dsp->activeVoiceCount(), 0);

    initialise();
    dspPlayNote(dsp.get(), 62, 127);
    EXPECT_EQ(dsp->activeVoiceCount(), 0);
    render(16);
    EXPECT_EQ(dsp->activeVoiceCount(), 1);

    dspStopNote(dsp.get(), 62, true);
    EXPECT_EQ(dsp->activeVoiceCount(), 1);
    dsp->deinit();
    EXPECT_EQ(dsp->activeVoiceCount(), 0) << "what the render thread did not take applies at deinit";
    dspPlayNote(dsp.get(), 64, 127);
    EXPECT_EQ(dsp->activeVoiceCount(), 1);
}

// Stop-all never waits for a render. Before init it silences at once. After init it also drops a
// note-on still waiting in the queue, and later note-ons are ignored until dspRestartVoices.
TEST_F(TSSamplerDSPTest, StopAllVoicesFreesEveryVoiceAtOnceWhetherOrNotAnythingRenders) {
    ConstantSample sample(60, 0.5f, 44100);
    dspLoadSampleData(dsp.get(), &sample.descriptor);
    dspBuildSimpleKeyMap(dsp.get());
    dspPlayNote(dsp.get(), 60, 127);
    dspStopAllVoices(dsp.get());
    EXPECT_EQ(dsp->soundingVoiceCount(), 0);
    // Voices are restarted so that the after-init section begins with notes accepted.
    dspRestartVoices(dsp.get());

    initialise();
    dspPlayNote(dsp.get(), 60, 127);
    render(16);
    dspPlayNote(dsp.get(), 62, 127); // still queued: the stop takes it along
    dspStopAllVoices(dsp.get());     // nobody renders now
    EXPECT_EQ(dsp->activeVoiceCount(), 0);
    EXPECT_EQ(test::peak(render(64).left), 0.0);
    dspPlayNote(dsp.get(), 60, 127);
    render(16);
    EXPECT_EQ(dsp->activeVoiceCount(), 0) << "note-ons are ignored until voices restart";
    dspRestartVoices(dsp.get());
    dspPlayNote(dsp.get(), 60, 127);
    render(16);
    EXPECT_EQ(dsp->activeVoiceCount(), 1);
}

// An engine that stopped pulling its node leaves the queue to fill: far more
// notes, pedal moves and note-offs than it holds must all still count.
TEST_F(TSSamplerDSPTest, AFullQueueLosesNoNoteOffPedalUpOrStop) {
    initialise();
    ConstantSample sample(60, 0.5f, 44100);
    sample.descriptor.sampleDescriptor.isLooping = true;
    dspLoadSampleData(dsp.get(), &sample.descriptor);
    dspBuildSimpleKeyMap(dsp.get());
    render(16);
    // Each round posts six note and pedal commands, so 3/8 of capacity in rounds posts 18/8 of the
    // queue's capacity with no render in between, more than twice what it holds.
    const int rounds = 3 * static_cast<int>(TSSamplerDSP::commandCapacity) / 8;
    for (int round = 0; round < rounds; ++round) {
        // Notes cycle through 30 to 93, and each round also plays the note above, so notes reach
        // 94; every one is released under the pedal and then the pedal lifts.
        const auto note = static_cast<uint8_t>(30 + round % 64);
        dspPlayNote(dsp.get(), note, 100);
        dspSustainPedal(dsp.get(), true);
        dspStopNote(dsp.get(), note, false);
        dspPlayNote(dsp.get(), static_cast<uint8_t>(note + 1), 90);
        dspStopNote(dsp.get(), static_cast<uint8_t>(note + 1), false);
        dspSustainPedal(dsp.get(), false);
        dsp->setParameter(filterCutoffAddress, 4.0f + static_cast<float>(round % 7), false);
        dsp->setParameter(releaseDurationAddress, 0.0f, false);
    }
    // Note 100 lies outside the round range, so its release must also survive the full queue.
    dspPlayNote(dsp.get(), 100, 100);
    dspStopNote(dsp.get(), 100, false);
    // Rendering resumes: every note was released, with a release of 0.
    render(64);
    EXPECT_EQ(dsp->activeVoiceCount(), 0);
    // Of all the cutoff writes, only the last one, 4 + (rounds - 1) % 7, may be the value in
    // force.
    EXPECT_EQ(dsp->getParameter(filterCutoffAddress), 4.0f + static_cast<float>((rounds - 1) % 7));

    // Again, with a stop of all voices as the last word, then notes after it.
    for (int round = 0; round < rounds; ++round)
        dspPlayNote(dsp.get(), static_cast<uint8_t>(round % 128), 100);
    // With the queue full of note-ons, stop-all still clears every voice at once, before any
    // render.
    dspStopAllVoices(dsp.get());
    EXPECT_EQ(dsp->activeVoiceCount(), 0);
    dspRestartVoices(dsp.get());
    dspPlayNote(dsp.get(), 64, 100);
    render(16);
    EXPECT_EQ(dsp->activeVoiceCount(), 1);
}

// A script of notes, pedal and ramped parameter changes at block-aligned times.
test::Stereo renderScript(int block) {
    // Every step length is a multiple of 512, so each event falls on a block boundary for block
    // sizes 16, 64 and 512 alike.
    std::unique_ptr<TSSamplerDSP> dsp(dspCreate(48000.0, 2));
    dsp->init(2, 48000.0);
    SineSample sample(60, 48000.0, 48000);
    sample.descriptor.sampleDescriptor.isLooping = true;
    sample.descriptor.sampleDescriptor.loopStartPoint = 0.2f;
    sample.descriptor.sampleDescriptor.loopEndPoint = 0.8f;
    dspLoadSampleData(dsp.get(), &sample.descriptor);
    dspBuildSimpleKeyMap(dsp.get());
    dsp->setParameter(attackDurationAddress, 0.01f, false);
    dsp->setParameter(releaseDurationAddress, 0.05f, false);
    dsp->setParameter(rampDurationAddress, 0.01f, false);
    dsp->setParameter(filterEnableAddress, 1.0f, false);
    dsp->setParameter(voiceVibratoDepthAddress, 0.3f, false);
    // time is shared by all steps, so each step continues the timeline where the previous one
    // ended.
    int64_t time = 0;
    test::Stereo all;
    const auto step = [&](int frames) {
        const auto out = test::renderKernel(*dsp, frames, time, block);
        all.left.insert(all.left.end(), out.left.begin(), out.left.end());
        all.right.insert(all.right.end(), out.right.begin(), out.right.end());
    };
    dspPlayNote(dsp.get(), 60, 100);
    dspPlayNote(dsp.get(), 67, 80);
    step(2048);
    dsp->setParameter(pitchBendAddress, 0.5f, false);
    dsp->setParameter(filterCutoffAddress, 2.0f, false);
    // The pedal goes down before the note-off, so note 60 keeps sounding until the pedal lifts in
    // the next step.
    dspSustainPedal(dsp.get(), true);
    dspStopNote(dsp.get(), 60, false);
    step(1024);
    dspPlayNote(dsp.get(), 72, 127);
    dspSustainPedal(dsp.get(), false);
    step(3072);
    dspStopNote(dsp.get(), 67, false);
    dspStopNote(dsp.get(), 72, false);
    step(4096);
    return all;
}

// Outputs are compared sample for sample, so the 16-frame chunks and their parameter steps must
// fall on the same frames whatever the host block. The peak check keeps a silent reference from
// passing.
TEST(TSSamplerDSPBlockSizeTest, OutputDoesNotDependOnTheHostBlockSize) {
    const auto reference = renderScript(16);
    EXPECT_GT(test::peak(reference.left), 0.1);
    for (const int block : {64, 512}) {
        const auto out = renderScript(block);
        EXPECT_EQ(out.left, reference.left) << "block " << block;
        EXPECT_EQ(out.right, reference.right) << "block " << block;
    }
}

} // namespace
} // namespace tessaly
