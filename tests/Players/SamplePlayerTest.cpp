/*
 * Checks the shared SamplePlayer with folders of WAV files named by MIDI note: the order in which
 * samples are added, which sample a note plays once transposed, how an old load is kept apart from
 * a newer one, the release setting and the node's parameters, and a load that finds nothing. Adds
 * run on the serial queue, so SetUp installs an observer that records each added note under a
 * mutex, and the tests wait on those records. TearDown clears the observer and then waits for the
 * queue to drain, so no add reaches a test that has already finished.
 */
#include "Players/SamplePlayer.h"

#include "Sound/Engine/TSSampler.h"
#include "Support/SystemUtils.h"
#include "tests/TestSupport/OfflineRender.h"
#include "tests/TestSupport/PitchMeasure.h"
#include "tests/TestSupport/Sampler/SoundTestEnvironment.h"
#include "tests/TestSupport/Sound/InstrumentFixtures.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

using namespace tessaly;
namespace fs = std::filesystem;
using tessaly::test::noteFrequency;

namespace {

class SamplePlayerTest : public SoundTestEnvironment {
protected:
    void SetUp() override {
        SoundTestEnvironment::SetUp();
        // The observer is called from the queue thread, so it records under the mutex that added
        // reads with.
        SamplePlayer::shared()->setSampleAddedObserver([this](int note, const std::string&) {
            std::lock_guard lock(mutex_);
            added_.push_back(note);
        });
    }
    void TearDown() override {
        SamplePlayer::shared()->setSampleAddedObserver(nullptr);
        // An add that took the observer before it was cleared may still be telling this test.
        std::atomic<bool> drained = false;
        // The serial queue runs tasks in order, so once this task has run, any add queued before
        // it has finished.
        serialQueue().async([&] { drained = true; });
        EXPECT_TRUE(waitFor([&] { return drained.load(); }));
        SoundTestEnvironment::TearDown();
    }

    std::vector<int> added() {
        std::lock_guard lock(mutex_);
        return added_;
    }
    bool waitForAdds(std::size_t count) {
        return waitFor([&] { return added().size() >= count; });
    }

    // Frequency of a pressed note on a fresh node render; 0 when it is silent.
    double pressed(audio::AudioNode& node, int note) {
        const auto player = SamplePlayer::shared();
        node.allocateRenderResources(44100, 2, 512);
        player->play(note, 0.9);
        const auto out = tessaly::test::renderNode(node, 13230);
        player->stop(note);
        tessaly::test::renderNode(node, 44100);
        node.deallocateRenderResources();
        const auto steady = std::span(out.left).subspan(4410);
        return pitch_measure::rms(steady) < 1e-4 ? 0.0 : pitch_measure::frequency(steady, 44100);
    }

private:
    std::mutex mutex_;
    std::vector<int> added_;
};

} // namespace

TEST_F(SamplePlayerTest, AddsFilesNearestToMiddleCFirstAndSkipsUnusableOnes) {
    const fs::path folder = home + "/Piano";
    // The files are written out of order on purpose, so that the expected order below comes from
    // the player's sorting.
    for (int note : {72, 55, 60, 62})
        instrument_fixtures::writeSine(folder / (std::to_string(note) + ".wav"), noteFrequency(note), 0.1);
    instrument_fixtures::writeSine(folder / "x.wav", 100.0, 0.1);
    instrument_fixtures::writeSine(folder / "130.wav", 100.0, 0.1);
    // x.wav has no note number, 130 is above the MIDI range, and 59.wav is not audio, so none of
    // the three may be added.
    std::ofstream(folder / "59.wav") << "not audio";

    SamplePlayer::shared()->loadInstrument(instrument_fixtures::sampleFolderInstrument(folder));
    ASSERT_TRUE(waitForAdds(4));
    // The order is by distance from note 60: 60 (0), 62 (2), 55 (5) and then 72 (12).
    EXPECT_EQ(added(), (std::vector<int>{60, 62, 55, 72}));
}

TEST_F(SamplePlayerTest, NotesPlayTheNearestSampleWithTheTranspositionSplit) {
    const fs::path folder = home + "/Piano";
    for (int note : {60, 72})
        instrument_fixtures::writeSine(folder / (std::to_string(note) + ".wav"), noteFrequency(note));
    const auto player = SamplePlayer::shared();
    const auto node = player->loadInstrument(instrument_fixtures::sampleFolderInstrument(folder));
    ASSERT_TRUE(waitForAdds(2));

    struct Case {
        double transpose;
        int note;
        double expected; // 0: silent
        double pitchBend;
    };
    // The whole-number part of the transposition moves the key, and the fraction goes to the
    // sampler's pitch bend: 2.3 bends by 0.3, and -1.25 bends by -0.25, so note 61 sounds 59.75.
    // Keys that are moved outside 0 to 127 (126 + 2 = 128, 5 - 12 = -7) must be silent.
    for (const Case& c :
         {Case{0.0, 60, noteFrequency(60), 0.0}, Case{0.0, 65, noteFrequency(65), 0.0},
          Case{2.0, 60, noteFrequency(62), 0.0}, Case{-12.0, 72, noteFrequency(60), 0.0},
          Case{2.3, 60, noteFrequency(62.3), 0.3}, Case{-1.25, 61, noteFrequency(59.75), -0.25},
          Case{2.0, 126, 0.0, 0.0}, Case{-12.0, 5, 0.0, 0.0}}) {
        player->setTranspose(c.transpose);
        // The bend must be set by setTranspose alone, before any note is played.
        EXPECT_NEAR(SamplePlayer::shared()->sampler()->pitchBend(), c.pitchBend, 1e-9);
        const double played = pressed(*node, c.note);
        if (c.expected == 0.0)
            EXPECT_EQ(played, 0.0) << c.transpose << " / " << c.note;
        else
            EXPECT_NEAR(pitch_measure::cents(played, c.expected), 0.0, 4.0) << c.transpose << " / " << c.note;
    }
}

TEST_F(SamplePlayerTest, AddsNeverReachAnotherLoadsNode) {
    const fs::path first = home + "/First", second = home + "/Second";
    instrument_fixtures::writeSine(first / "60.wav", 300.0);
    instrument_fixtures::writeSine(second / "72.wav", noteFrequency(72));

    // Hold the serial queue so the first folder's adds are still waiting when the second loads.
    std::mutex gate;
    std::unique_lock closed(gate);
    // This task waits on the mutex that the test holds, so the queue stops behind it until the
    // unlock below. That forces both loads to queue their adds behind it.
    serialQueue().async([&gate] { std::lock_guard open(gate); });
    const auto player = SamplePlayer::shared();
    const auto firstNode = player->loadInstrument(instrument_fixtures::sampleFolderInstrument(first));
    const auto secondNode = player->loadInstrument(instrument_fixtures::sampleFolderInstrument(second));
    closed.unlock();

    // One add is waited for, and then the queue is drained, so that a late add for note 60 from
    // the first folder would have been recorded before the check.
    ASSERT_TRUE(waitForAdds(1));
    std::atomic<bool> drained = false;
    serialQueue().async([&] { drained = true; });
    ASSERT_TRUE(waitFor([&] { return drained.load(); }));
    EXPECT_EQ(added(), std::vector<int>{72});
    // Note 60 of the second instrument comes from its 72, an octave down, not from the first's 300 Hz.
    EXPECT_NEAR(pitch_measure::cents(pressed(*secondNode, 60), noteFrequency(60)), 0.0, 4.0);
}

TEST_F(SamplePlayerTest, EachLoadTakesTheReleaseTimeOfTheSettings) {
    const fs::path folder = home + "/Piano";
    instrument_fixtures::writeSine(folder / "60.wav", noteFrequency(60), 0.1);
    struct Case {
        ReleaseDuration duration;
        double seconds;
    };
    // Each release setting must reach the node as a time in seconds. The infinite setting is
    // stored as 1000 s.
    for (const Case& c : {Case{ReleaseDuration::short_, 0.2}, Case{ReleaseDuration::normal, 0.5},
                          Case{ReleaseDuration::long_, 1.0}, Case{ReleaseDuration::longer, 2.5},
                          Case{ReleaseDuration::infinite, 1000.0}}) {
        Settings::setReleaseDuration(c.duration);
        SamplePlayer::shared()->loadInstrument(instrument_fixtures::sampleFolderInstrument(folder));
        const auto& node = *SamplePlayer::shared()->sampler();
        EXPECT_EQ(node.releaseDuration(), c.seconds) << c.seconds;
        // Apart from the release time and looping through the release, every value is the
        // parameter table's initial one, in the node and in its kernel.
        std::array<double, tsSamplerParameterCount> values{};
// The parameter table macro expands this helper once for each parameter, which reads the node's
// getter into values at that parameter's address.
#define TS_NODE_VALUE(property, address, ...) values[address] = static_cast<double>(node.property());
        TS_SAMPLER_PARAMETER_TABLE(TS_NODE_VALUE)
#undef TS_NODE_VALUE
        for (const auto& info : tsSamplerParameters) {
            double expected = info.initialValue;
            if (info.address == releaseDurationAddress) expected = c.seconds;
            if (info.address == loopThruReleaseAddress) expected = 1.0;
            EXPECT_EQ(values[info.address], expected) << info.property;
            // The tolerance grows with the size of the value: a 1000 s release may differ by 1e-3
            // and small values by 1e-6.
            EXPECT_NEAR(node.internalAU->samplerDSP()->getParameter(info.address), expected,
                        1.0e-6 * std::max(1.0, expected))
                << info.property;
        }
    }
}

TEST_F(SamplePlayerTest, AFolderWithoutASampleNamedByItsNoteLeavesThePlayerAsItWas) {
    const fs::path piano = home + "/Piano", loose = home + "/Loose";
    instrument_fixtures::writeSine(piano / "60.wav", noteFrequency(60), 0.1);
    // kick.wav names no note and 130 is above the MIDI range, so the folder offers no usable
    // sample even though it contains WAV files.
    instrument_fixtures::writeSine(loose / "kick.wav", 100.0, 0.1);
    instrument_fixtures::writeSine(loose / "130.wav", 100.0, 0.1);
    const auto player = SamplePlayer::shared();
    const auto node = player->loadInstrument(instrument_fixtures::sampleFolderInstrument(piano));
    ASSERT_TRUE(node);
    EXPECT_FALSE(player->loadInstrument(instrument_fixtures::sampleFolderInstrument(loose)));
    // The failure is named by the folder's title, not by its full path.
    EXPECT_EQ(player->loadFailure(), (InstrumentLoadFailure{"Loose", "no samples found"}));
    EXPECT_EQ(player->instrument()->title, "Piano");
    // After the failed load, the same node and instrument must remain, not a copy of either.
    EXPECT_EQ(player->sampler(), node);
}

TEST_F(SamplePlayerTest, WithoutANodeNotesDoNothing) {
    const auto player = SamplePlayer::shared();
    // Unloading drops the sampler node, which the player then lacks.
    player->unload();
    EXPECT_FALSE(player->sampler());
    player->play(60, 1.0);
    player->stop(60);
    // The transposition is kept without a node, ready for whatever is loaded next.
    player->setTranspose(0.5);
    EXPECT_EQ(player->transpose(), 0.5);
}
