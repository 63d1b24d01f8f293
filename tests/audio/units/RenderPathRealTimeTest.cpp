// Every way the sampler unit renders (a FluidSynth sound bank, sf2 and dls, and an exs
// instrument on the project's engine) runs on a watched render thread while the control
// thread plays, stops and retunes notes: the render thread must neither allocate nor lock.

#include "Players/ExsSampler.h"
#include "audio/io/WavWriter.h"
#include "audio/units/SamplerUnit.h"
#include "tests/TestSupport/ExsFixture.h"
#include "tests/TestSupport/RenderThread/WatchedRenderThread.h"
#include "tests/TestSupport/SoundBankFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The block size shared with the watched thread, so render resources are allocated for exactly the
// frames each pull asks for.
constexpr int blockFrames = tessaly::test::WatchedRenderThread::blockFrames;
constexpr double rate = 48000.0;

using RenderThread = tessaly::test::WatchedRenderThread;

// Waits until count more blocks have been rendered than when it was called. It yields rather than
// sleeps, and it gives up after ten seconds, so a stalled thread shows up in the later checks
// instead of hanging the test.
void waitForBlocks(const RenderThread& render, int count) {
    const int start = render.blocks();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (render.blocks() < start + count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
}

class RenderPathRealTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registers the exs loader so that loadInstrumentFile can read Instrument.exs.
        tessaly::registerExsSampler();
        // Named by process id so that concurrent test processes don't share the folder; TearDown
        // removes it.
        dir_ = fs::temp_directory_path() / ("render-paths-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "Samples");
        sound_bank_fixture::writeSf2((dir_ / "sine.sf2").string(), 0);
        sound_bank_fixture::writeDls((dir_ / "sine.dls").string(), 0);
        // One channel holding one second of a 440 Hz sine at 44100 Hz with amplitude 0.5, written
        // to Samples/a.wav.
        std::vector<std::vector<float>> sine(1, std::vector<float>(44100));
        for (size_t i = 0; i < sine[0].size(); ++i)
            sine[0][i] = float(0.5 * std::sin(2 * M_PI * 440.0 * double(i) / 44100.0));
        audio::WavWriter::write((dir_ / "Samples" / "a.wav").string(), sine, 44100.0);
        exs_fixture::File exs;
        // The first zone's root and the first sample's length are set to match a.wav: note 69 and
        // 44100 frames.
        exs.zones[0].root = 69;
        exs.samples[0].frames = 44100;
        const auto bytes = exs.bytes();
        std::ofstream((dir_ / "Instrument.exs"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(RenderPathRealTimeTest, NoRenderPathOfTheSamplerUnitAllocatesOrLocks) {
    for (const char* file : {"sine.sf2", "sine.dls", "Instrument.exs"}) {
        SCOPED_TRACE(file);
        audio::SamplerUnit unit;
        const std::string path = (dir_ / file).string();
        const auto error = std::string(file).ends_with(".exs") ? unit.loadInstrumentFile(path)
                                                               : unit.loadSoundBank(path, 0, 0);
        ASSERT_FALSE(error) << error->localizedDescription;
        ASSERT_TRUE(unit.allocateRenderResources(rate, 2, blockFrames));

        // Taken before the render thread starts, so anything that thread does from its first block
        // is counted.
        const int callsBefore = tessaly::test::forbiddenCallCount();
        RenderThread render(unit);
        // Each of 20 rounds starts notes 48 to 71 with velocities 88 to 111. It retunes to 0, 10,
        // 20, 30 or 40 cents, then stops the even notes and afterwards the odd ones. Waiting for
        // two blocks between the steps makes each change land on a running render.
        for (int round = 0; round < 20; ++round) {
            for (int note = 48; note < 72; ++note)
                unit.startNote(note, 40 + note);
            waitForBlocks(render, 2);
            unit.setGlobalTuning(10.0 * (round % 5));
            for (int note = 48; note < 72; note += 2)
                unit.stopNote(note);
            waitForBlocks(render, 2);
            for (int note = 49; note < 72; note += 2)
                unit.stopNote(note);
        }
        waitForBlocks(render, 4);
        render.stop();
        // Shows that the notes sounded, so a silent path can't pass the count check without
        // rendering.
        EXPECT_GT(render.peak(), 0.01) << "the notes sounded";
        // Without counting, each file still runs and is checked for sound.
        if (!tessaly::test::callCountingAvailable()) continue;
        EXPECT_EQ(tessaly::test::forbiddenCallCount() - callsBefore, 0)
            << "last: " << tessaly::test::lastForbiddenCall();
    }
    if (!tessaly::test::callCountingAvailable())
        GTEST_SKIP() << "allocation and lock counting is unavailable under sanitizers; the paths ran";
}

} // namespace
