/*
 * Drives PlayNoteIntent through the IntentSoundTest fixture's own runtime, manual clock and fake
 * sink, checking what a tap sounds, for how long, and what it leaves behind. Each test performs an
 * intent and spins the main queue until the sink or the performance changes. It steps the clock
 * only once the expected number of tasks are asleep, so the 0.5 s hold and the 0.05 s before
 * completion pass in exact steps. After each note the tests check that the player list is empty
 * and the audio session is inactive, also when the sample is missing, the output fails or the
 * sleep is cancelled.
 */
#include "WidgetTestSupport.h"

#include "audio/player/AudioError.h"
#include "audio/player/AudioPlayer.h"
#include "widget/PlayNoteIntent.h"
#include "widgetkit/IntentRuntime.h"

#include "tests/TestSupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

using tessaly::PlayNoteIntent;
using widget_testing::advanceWhenSleeping;
using widget_testing::FakeSink;
using widget_testing::runMainUntil;

namespace {

class PlayNoteIntentTest : public widget_testing::IntentSoundTest {
protected:
    // Returns the shared Performance that the runtime's completion fills in; callers poll its done
    // flag instead of blocking.
    std::shared_ptr<Performance> tap(int note) { return perform(std::make_shared<PlayNoteIntent>(note)); }
};

// Counts occurrences of line in text, overlapping ones included, since each search resumes one
// character past the last hit; for example "aa" in "aaa" gives 2. Used on captured stdout to prove
// a message appeared exactly once.
size_t count(const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++n;
    return n;
}

TEST_F(PlayNoteIntentTest, TapPlaysTheNotesShortSampleForHalfASecond) {
    auto performance = tap(64);
    // The voice is started on another task, so the test spins the main queue until the sink has
    // recorded it.
    ASSERT_TRUE(runMainUntil([&] { return sink->voices.size() == 1; }));
    EXPECT_TRUE(sessionActive());
    EXPECT_EQ(audio::AudioSession::sharedInstance().category(), audio::AudioSession::Category::playback);
    EXPECT_EQ(audio::AudioSession::sharedInstance().categoryOptions(), audio::AudioSession::mixWithOthers);
    EXPECT_TRUE(sink->voices[0].path.ends_with("/Short Samples/Grand Piano/64.m4a")) << sink->voices[0].path;
    EXPECT_EQ(PlayNoteIntent::players().size(), 1u);

    // Steps the clock by 0.5 s only once the one task is asleep; stepping earlier would move time
    // before the deadline was taken.
    ASSERT_TRUE(advanceWhenSleeping(runtime, *clock, 1, 0.5));
    ASSERT_TRUE(runMainUntil([&] { return sink->voices[0].stopped.has_value(); }));
    // Both times come from the manual clock, so the difference is exactly the 0.5 s step.
    EXPECT_DOUBLE_EQ(*sink->voices[0].stopped - sink->voices[0].started, 0.5);
    EXPECT_FALSE(sessionActive());
    EXPECT_TRUE(PlayNoteIntent::players().empty());
    EXPECT_FALSE(performance->done) << "the result follows 0.05 s after the stop";

    // The 0.05 s sleep follows the stop, so the completion arrives only after this further step.
    ASSERT_TRUE(advanceWhenSleeping(runtime, *clock, 1, 0.05));
    ASSERT_TRUE(runMainUntil([&] { return performance->done; }));
    EXPECT_FALSE(performance->error);
}

TEST_F(PlayNoteIntentTest, OverlappingTapsShareOneSessionUntilTheLastStops) {
    // Captures stdout for the whole test so the log lines of both notes and of the single session
    // activation can be counted at the end.
    testing::internal::CaptureStdout();
    auto first = tap(60);
    ASSERT_TRUE(runMainUntil([&] { return sink->voices.size() == 1; }));
    // The first note has slept 0.2 s of its 0.5 s when the second tap comes.
    ASSERT_TRUE(advanceWhenSleeping(runtime, *clock, 1, 0.2));
    auto second = tap(67);
    ASSERT_TRUE(runMainUntil([&] { return sink->voices.size() == 2; }));
    EXPECT_EQ(PlayNoteIntent::players().size(), 2u);

    // Two tasks sleep now; 0.3 s more ends the first note's 0.5 s (0.2 + 0.3) while the second
    // still has 0.2 s left.
    ASSERT_TRUE(advanceWhenSleeping(runtime, *clock, 2, 0.3));
    ASSERT_TRUE(runMainUntil([&] { return sink->voices[0].stopped.has_value(); }));
    EXPECT_TRUE(sessionActive()) << "the second note still sounds";
    EXPECT_EQ(PlayNoteIntent::players().size(), 1u);

    // Now the first note's 0.05 s trailing sleep and the second note's remaining 0.2 s are
    // pending; one 0.2 s step covers both, so the first completes and the second voice stops, and
    // only the second's 0.05 s remains.
    ASSERT_TRUE(advanceWhenSleeping(runtime, *clock, 2, 0.2));
    ASSERT_TRUE(runMainUntil([&] { return sink->voices[1].stopped.has_value() && first->done; }));
    EXPECT_FALSE(sessionActive());
    ASSERT_TRUE(advanceWhenSleeping(runtime, *clock, 1, 0.05));
    ASSERT_TRUE(runMainUntil([&] { return second->done; }));
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(first->error);
    EXPECT_FALSE(second->error);
    EXPECT_TRUE(sink->voices[1].path.ends_with("/67.m4a"));
    EXPECT_DOUBLE_EQ(*sink->voices[1].stopped - sink->voices[1].started, 0.5);
    EXPECT_EQ(count(output, "Performing note intent 60\n"), 1u);
    EXPECT_EQ(count(output, "Performing note intent 67\n"), 1u);
    // Overlapping notes must activate the session once and deactivate it once, so only one
    // "AudioSession: " line may appear.
    EXPECT_EQ(count(output, "AudioSession: "), 1u) << output;
    EXPECT_EQ(count(output, "Deactivating audio session from intent\n"), 1u) << output;
}

TEST_F(PlayNoteIntentTest, MissingSampleFailsWithTheAudioErrorAndLeavesNoSessionBehind) {
    // An empty directory as the bundle leaves no sample for note 64 to load.
    TemporaryDirectory emptyBundle;
    ScopedEnvironment bundle("TESSALY_BUNDLE", emptyBundle.path());
    auto performance = tap(64);
    ASSERT_TRUE(runMainUntil([&] { return performance->done; }));
    ASSERT_TRUE(performance->error);
    EXPECT_EQ(performance->error->domain, audio::audioErrorDomain);
    // The audio layer's error must arrive as it is, with its own domain and code and an empty
    // userInfo, not wrapped by the intent.
    EXPECT_EQ(performance->error->code, -11881);
    EXPECT_TRUE(performance->error->userInfo.empty());
    EXPECT_TRUE(sink->voices.empty());
    EXPECT_TRUE(PlayNoteIntent::players().empty());
    EXPECT_FALSE(sessionActive());
}

TEST_F(PlayNoteIntentTest, OutputThatCannotBeSetUpFailsThePerformanceAndForgetsItsPlayer) {
    // Makes startVoice fail with the test.FakeSink domain, so the failure can be seen to reach the
    // performance unchanged.
    sink->failStart = true;
    auto performance = tap(62);
    ASSERT_TRUE(runMainUntil([&] { return performance->done; }));
    ASSERT_TRUE(performance->error);
    EXPECT_EQ(performance->error->domain, "test.FakeSink");
    EXPECT_TRUE(PlayNoteIntent::players().empty());
    EXPECT_FALSE(sessionActive());

    // Audio that comes back serves the next tap.
    sink->failStart = false;
    // The same note again, after the failure, must play and complete normally, showing that no
    // player or session was left half set up.
    auto next = tap(62);
    ASSERT_TRUE(runMainUntil([&] { return sink->voices.size() == 1; }));
    ASSERT_TRUE(advanceWhenSleeping(runtime, *clock, 1, 0.5));
    ASSERT_TRUE(runMainUntil([&] { return sink->voices[0].stopped.has_value(); }));
    ASSERT_TRUE(advanceWhenSleeping(runtime, *clock, 1, 0.05));
    ASSERT_TRUE(runMainUntil([&] { return next->done; }));
    EXPECT_FALSE(next->error);
}

TEST_F(PlayNoteIntentTest, InterruptedSleepStillStopsThePlayer) {
    auto performance = tap(65);
    // Waits until the intent is inside its sleep, so the cancellation interrupts that sleep and
    // not the start of the note.
    ASSERT_TRUE(runMainUntil([&] { return runtime.sleepingTasks() == 1; }));
    runtime.cancelAll();
    ASSERT_TRUE(runMainUntil([&] { return performance->done; }));
    ASSERT_TRUE(performance->error);
    EXPECT_EQ(performance->error->code, widgetkit::intentCancelledErrorCode);
    ASSERT_EQ(sink->voices.size(), 1u);
    // Although the sleep ended in cancellation, the voice still got a stop time.
    EXPECT_TRUE(sink->voices[0].stopped);
    EXPECT_TRUE(PlayNoteIntent::players().empty());
    EXPECT_FALSE(sessionActive());
}

// Needs no fixture: it checks only the intent's default note and the description the system sees.
TEST(PlayNoteIntentTypeTest, SystemMadeIntentPlaysNote69AndNamesItsOneParameter) {
    EXPECT_EQ(PlayNoteIntent().note(), 69);
    auto type = PlayNoteIntent::type();
    EXPECT_EQ(type.title, "Play Note");
    ASSERT_EQ(type.parameters.size(), 1u);
    EXPECT_EQ(type.parameters[0].title, "Note");
    EXPECT_EQ(type.parameters[0].valueType, "integer");
    EXPECT_EQ(type.parameters[0].controlStyle, widgetkit::ParameterControlStyle::stepper);
    // type.make() builds the intent the way the system would, without a note, so it too gets the
    // default 69.
    auto made = std::dynamic_pointer_cast<PlayNoteIntent>(type.make());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->note(), 69);
    // Parameter values are reported as text, each paired with its parameter's description.
    EXPECT_EQ(PlayNoteIntent(61).parameterValues().at(0).second, "61");
}

} // namespace
