/*
 * Checks that the sampler's render path keeps to real-time rules by counting allocations and locks
 * made on a watched thread. In the stress test, a render thread runs while a loader thread reloads
 * samples and republishes key maps, and the test thread drives 64 voices, every parameter, the
 * sustain pedal and voice stop and restart. Another test pulls silent and sounding 128-frame
 * buffers through an offline engine on the watched test thread. The last two check that the
 * counter sees a watched thread's calls and that denormal flushing is on only inside a render
 * call.
 */
#include "Sound/Engine/TSSampler.h"
#include "Sound/Engine/TSSamplerParameters.h"
#include "audio/FlushDenormalsScope.h"
#include "audio/io/AudioEngine.h"
#include "audio/io/OfflineDriver.h"
#include "tests/TestSupport/Engine/EngineTestSupport.h"
#include "tests/TestSupport/RenderThread/RenderThreadCallCounter.h"
#include "tests/TestSupport/RenderThread/WatchedRenderThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

namespace tessaly {
namespace {

constexpr int blockFrames = test::WatchedRenderThread::blockFrames;

using RenderThread = test::WatchedRenderThread;

// Spins with yields until the condition holds or 10 s pass, returning false on timeout; callers
// ignore the result, so a stalled render thread lets the test go on rather than hang.
bool waitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(RealTimeRenderTest, RenderThreadNeitherAllocatesNorLocksDuringASixtyFourVoiceStress) {
    auto sampler = test::makeSampler(0.02);
    ASSERT_TRUE(sampler->allocateRenderResources(48000.0, 2, blockFrames));
    test::SineSample sample(60, 48000.0, 24000, -1, -1, 0.1);
    sample.descriptor.sampleDescriptor.isLooping = true;
    sample.descriptor.sampleDescriptor.loopStartPoint = 0.1f;
    sample.descriptor.sampleDescriptor.loopEndPoint = 0.9f;
    sampler->loadRawSampleData(sample.descriptor);
    sampler->buildSimpleKeyMap();
    auto& kernel = *sampler->internalAU->samplerDSP();

    // Counts are compared as a difference from here, so calls made while setting up the sampler do
    // not count.
    const int callsBefore = test::forbiddenCallCount();
    RenderThread render(*sampler);
    std::atomic<bool> playing{true};
    // Only the loader thread writes this; it is read after join, which makes the final value
    // visible.
    int keyMapsPublished = 0;
    // The loading queue: reloads samples and republishes key maps while notes sound.
    std::thread loader([&] {
        while (playing.load()) {
            sampler->loadRawSampleData(sample.descriptor);
            sampler->buildSimpleKeyMap();
            // Every fourth publication unloads everything first, so for a while the render thread
            // sees no samples at all.
            if (++keyMapsPublished % 4 == 0) {
                sampler->unloadAllSamples();
                sampler->loadRawSampleData(sample.descriptor);
                sampler->buildSimpleKeyMap();
            }
            // A loading queue publishes now and then, not faster than the engine renders.
            const int blocks = render.blocks();
            // Waits for at least one more rendered block, or for the end flag, so the loader can
            // leave its loop once the rounds are over.
            waitFor([&] { return render.blocks() > blocks || !playing.load(); });
        }
    });

    int rounds = 0;
    bool reachedAllVoices = false;
    for (; rounds < 40; ++rounds) {
        sampler->set_filterEnable(rounds % 2 == 0);
        // The ramp grows from 0 to 0.039 s over the 40 rounds, so changes land both at once and
        // ramped.
        sampler->set_rampDuration(0.001 * rounds);
        // Notes that meet an unloaded key map are dropped: play until all 64 sound.
        for (int attempt = 0; attempt < 100 && kernel.activeVoiceCount() < 64; ++attempt) {
            for (uint8_t note = 30; note < 94; ++note)
                sampler->play(note, static_cast<uint8_t>(40 + note));
            const int blocks = render.blocks();
            waitFor([&] { return render.blocks() > blocks + 1; });
        }
        // Stays true once any round had all 64 voices at once.
        reachedAllVoices = reachedAllVoices || kernel.activeVoiceCount() == 64;
        sampler->set_pitchBend(0.25 * (rounds % 5));
        sampler->set_filterCutoff(2.0 + rounds);
        sampler->set_filterResonance(rounds % 3 * 4.0);
        sampler->set_voiceVibratoDepth(0.1 * (rounds % 4));
        sampler->set_attackDuration(0.001 * (rounds % 3));
        // Every address, the envelope, flag and factor ones included, so that each
        // way a parameter reaches the core runs on the render thread.
        for (const auto& info : tsSamplerParameters) {
            // The step is 0, 0.1 % or 0.2 % of the range; std::min clamps it at the maximum.
            const float step = (info.maxValue - info.minValue) * 0.001f * static_cast<float>(rounds % 3);
            sampler->internalAU->setParameter(info.address,
                                              std::min(info.initialValue + step, info.maxValue));
        }
        // While the pedal is down, the even notes are stopped but keep sounding; the pedal's
        // release then ends them.
        sampler->sustainPedal(true);
        for (uint8_t note = 30; note < 94; note += 2)
            sampler->stop(note);
        sampler->play(100, 100); // the 65th note
        sampler->sustainPedal(false);
        for (uint8_t note = 31; note < 94; note += 2)
            sampler->silence(note);
        const int blocks = render.blocks();
        waitFor([&] { return render.blocks() > blocks + 8; });
        // Every third round checks that stopping all voices leaves none active right away, then
        // lets voices play again.
        if (rounds % 3 == 2) {
            sampler->stopAllVoices();
            EXPECT_EQ(kernel.activeVoiceCount(), 0);
            sampler->restartVoices();
        }
    }
    // The loader is stopped and joined before the render thread, so that it never waits on a
    // render thread that is gone.
    playing = false;
    loader.join();
    render.stop();

    EXPECT_TRUE(reachedAllVoices);
    EXPECT_GT(render.peak(), 0.0);
    EXPECT_GT(keyMapsPublished, 0);
    // The skip comes after the checks on voices, sound and key maps, so those still count under
    // sanitizers.
    if (!test::callCountingAvailable()) {
        GTEST_SKIP() << "allocation and lock counting is unavailable under sanitizers; the stress ran";
    }
    EXPECT_EQ(test::forbiddenCallCount() - callsBefore, 0) << "last: " << test::lastForbiddenCall();
}

// Storing the allocation through a volatile global keeps the new/delete pair an allocation that
// must happen, so the counter has something to see.
int* volatile escaped = nullptr;

// Buffers in which nothing sounds take a short way through the engine, the unit, the kernel
// and the core: it must neither allocate nor lock either, whatever waits to apply.
TEST(RealTimeRenderTest, SilentBuffersNeitherAllocateNorLock) {
    constexpr int frames = 128;
    auto sampler =
        std::make_shared<TSSampler>(TSSamplerSettings{.vibratoDepth = 0.2, .releaseDuration = 0.01});
    test::SineSample sample(60, 48000.0, 4800);
    sampler->loadRawSampleData(sample.descriptor);
    sampler->buildSimpleKeyMap();
    audio::AudioEngine engine(std::make_shared<audio::OfflineDriver>(), {48000.0, frames});
    engine.setOutputNode(sampler);
    ASSERT_TRUE(engine.start());
    std::vector<float> out(2 * frames);
    float peak = 0.0f;
    // Only the render loop is watched, not the checks around it; the peak is never reset, so each
    // check sees all buffers so far.
    auto renderWatched = [&](int buffers) {
        test::watchCurrentThread(true);
        for (int i = 0; i < buffers; ++i) {
            engine.renderInterleaved(out.data(), frames);
            for (const float value : out)
                peak = std::max(peak, std::fabs(value));
        }
        test::watchCurrentThread(false);
    };

    // The counter sees what this thread does while watched.
    const int before = test::forbiddenCallCount();
    // One allocation made while watched must count as exactly one, and the delete after the watch
    // ends must not count.
    test::watchCurrentThread(true);
    escaped = new int(1);
    test::watchCurrentThread(false);
    delete escaped;
    ASSERT_EQ(test::forbiddenCallCount() - before, 1);

    const int callsBefore = test::forbiddenCallCount();
    renderWatched(40);
    // 40 buffers of 128 frames, 5120 frames in all, with the vibrato running and no note.
    EXPECT_EQ(peak, 0.0f);
    // Ramps and other changes taken while silent.
    sampler->set_rampDuration(0.01);
    sampler->set_masterVolume(0.5);
    sampler->set_vibratoFrequency(8.0);
    sampler->set_restartVoiceLFO(true);
    sampler->set_attackDuration(0.002);
    renderWatched(40);
    EXPECT_EQ(peak, 0.0f);
    // A note, its end, and silence after it.
    sampler->play(60, 100);
    renderWatched(4);
    EXPECT_GT(peak, 0.0f);
    sampler->stop(60);
    // 200 buffers, about 0.53 s at 48 kHz, give the 0.01 s release plenty of time, so the voice
    // must be gone.
    renderWatched(200);
    EXPECT_EQ(sampler->internalAU->samplerDSP()->activeVoiceCount(), 0);
    // A stop of all voices while silent, and the restart.
    sampler->stopAllVoices();
    renderWatched(10);
    sampler->restartVoices();
    renderWatched(10);
    engine.stop();
    if (!test::callCountingAvailable()) GTEST_SKIP() << "lock counting is unavailable under sanitizers";
    EXPECT_EQ(test::forbiddenCallCount() - callsBefore, 0) << "last: " << test::lastForbiddenCall();
}

TEST(RealTimeRenderTest, CounterSeesAllocationsAndLocksOfAWatchedThread) {
    // Skipped before counting, since without interposition no count could be seen.
    if (!test::callCountingAvailable()) GTEST_SKIP() << "no interposition under sanitizers";
    std::mutex mutex;
    const int before = test::forbiddenCallCount();
    test::watchCurrentThread(true);
    escaped = new int(1);
    mutex.lock();
    mutex.unlock();
    delete escaped;
    test::watchCurrentThread(false);
    EXPECT_EQ(test::forbiddenCallCount() - before, 3);
}

TEST(RealTimeRenderTest, RenderingFlushesDenormalsOnlyWhileItRuns) {
    struct ProbeKernel : audio::DSPKernel {
        // Records whether flushing was active while the unit called process.
        void process(uint32_t, int32_t) override { flushed = audio::FlushDenormalsScope::isActive(); }
        bool flushed = false;
    };
    struct ProbeUnit : audio::AudioUnitBase {
        audio::DSPKernel* initDSP(double, int) override { return new ProbeKernel; }
    };
    ProbeUnit unit;
    ASSERT_TRUE(unit.initWithComponentDescription({}, 0, nullptr));
    ASSERT_TRUE(unit.allocateRenderResources(48000.0, 2, 64));
    std::vector<float> left(64), right(64);
    float* channels[2] = {left.data(), right.data()};
    // The state is read before rendering, so the test holds whether or not this thread already
    // flushes denormals.
    const bool before = audio::FlushDenormalsScope::isActive();
    unit.render({channels, 2, 64});
    // The cast relies on dsp() returning the kernel that initDSP made.
    EXPECT_TRUE(static_cast<ProbeKernel*>(unit.dsp())->flushed);
    EXPECT_EQ(audio::FlushDenormalsScope::isActive(), before);
}

} // namespace
} // namespace tessaly
