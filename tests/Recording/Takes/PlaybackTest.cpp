/*
 * Checks playback of takes. Each test builds an unsaved take with the fixture and starts, stops or
 * seeks it. It then steps the manual clock with advance so that due steps on the main queue run,
 * and compares the listening player's timed play and stop lines and the collected notifications
 * with what is expected. The first event sounds at once, and each later one sounds after the gap
 * between its timestamp and the one before it; the clock reads 100 when a test begins.
 */
#include "RecordingFixture.h"

using namespace tessaly;
using Event = RecordingEvent;
using Calls = std::vector<std::string>;
using Names = std::vector<std::string>;

namespace {

// Note 60 runs from 0 to 0.5 s and note 62 from 0.5 to 1.25 s; at 0.5 the end of 60 stands before
// the start of 62 and is played in that order.
const std::vector<Event> twoNotes = {Event::noteOn(0, 60, 0.5), Event::noteOff(0.5, 60),
                                     Event::noteOn(0.5, 62, 1), Event::noteOff(1.25, 62)};

} // namespace

TEST_F(RecordingTest, PlaybackSoundsEachEventAfterTheGapBeforeIt) {
    auto recording = take(twoNotes);
    watched = recording.get();
    recording->startPlayback();
    EXPECT_EQ(Recording::playing, recording);
    EXPECT_EQ(player->calls, (Calls{"100 play 60 0.5"}));
    // The next event is 0.5 s after the first, so nothing is due at 100.49; another 0.01 reaches
    // 100.5, where the end of 60 and the start of 62, with no gap between them, both run.
    advance(0.49);
    EXPECT_EQ(player->calls.size(), 1u);
    advance(0.01);
    EXPECT_EQ(recording->currentEvent, Event::noteOn(0.5, 62, 1));
    // The play timestamp is the clock time at which the current event sounded, here 100 + 0.5.
    EXPECT_EQ(recording->currentEventPlayTimestamp, 100.5);
    Sampler::shared().playNote(70, 1.0); // held on the keyboard: the end stops it
    // Another 0.75 s reaches 101.25, the time of the last event; after it the take ends and every
    // sounding note stops, 70 included.
    advance(0.75);
    EXPECT_EQ(player->calls, (Calls{"100 play 60 0.5", "100.5 stop 60", "100.5 play 62 1", "100.5 play 70 1",
                                    "101.25 stop 62", "101.25 stop 70"}));
    // Reaching the end posts DidPlayToEnd before StoppedPlaying.
    EXPECT_EQ(notifications,
              (Names{recordingStartedPlaying, recordingDidPlayToEnd, recordingStoppedPlaying}));
    EXPECT_FALSE(recording->isPlaying);
    EXPECT_FALSE(Recording::playing);
    EXPECT_FALSE(recording->currentEvent);
}

TEST_F(RecordingTest, ATakeOfOneEventEndsAtOnceAndATakeWithoutEventsDoesNotStart) {
    // The lone event plays at once whatever its timestamp, and with no event after it the take
    // ends within startPlayback, so the note starts and stops at 100 with no advance.
    auto single = take({Event::noteOn(2, 64, 1)});
    watched = single.get();
    single->startPlayback();
    EXPECT_EQ(player->calls, (Calls{"100 play 64 1", "100 stop 64"}));
    EXPECT_EQ(notifications,
              (Names{recordingStartedPlaying, recordingDidPlayToEnd, recordingStoppedPlaying}));

    notifications.clear();
    // A take without events neither plays nor posts anything.
    auto empty = take({});
    empty->startPlayback();
    EXPECT_FALSE(empty->isPlaying);
    EXPECT_TRUE(notifications.empty());
}

TEST_F(RecordingTest, StoppingCancelsThePendingStepAndSilencesSoundingNotes) {
    auto recording = take(twoNotes);
    watched = recording.get();
    recording->startPlayback();
    advance(0.2);
    // Stopping at 100.2 silences note 60 at once; advancing past 100.5 and 101.25 afterwards runs
    // nothing, and no DidPlayToEnd is posted.
    recording->stopPlayback();
    advance(5);
    EXPECT_EQ(player->calls, (Calls{"100 play 60 0.5", "100.2 stop 60"}));
    EXPECT_EQ(notifications, (Names{recordingStartedPlaying, recordingStoppedPlaying}));
    // The pending step stays in place but is marked cancelled.
    EXPECT_TRUE(recording->nextPlaybackAction->isCancelled());
}

TEST_F(RecordingTest, SeekingJumpsToTheNextEventOrStops) {
    auto recording = take(twoNotes);
    watched = recording.get();
    recording->startPlayback();
    recording->seek(0.3); // between events: the later one sounds at once, the gaps go on from it
    advance(0);
    // By 100 the sounding note 60 is silenced, and play goes on from 0.5, the first event at or
    // after 0.3: the end of 60, then the start of 62.
    EXPECT_EQ(player->calls, (Calls{"100 play 60 0.5", "100 stop 60", "100 stop 60", "100 play 62 1"}));
    // The last event is 0.75 s after the one at 0.5, so it falls at 100.75 and not a moment
    // before.
    advance(0.74);
    EXPECT_EQ(player->calls.size(), 4u);
    advance(0.01);
    EXPECT_EQ(player->calls.back(), "100.75 stop 62");
    EXPECT_EQ(notifications,
              (Names{recordingStartedPlaying, recordingDidPlayToEnd, recordingStoppedPlaying}));

    notifications.clear();
    player->calls.clear();
    recording->startPlayback();
    recording->seek(2.0); // past the last event
    // Seeking past the last event stops playback without DidPlayToEnd.
    EXPECT_EQ(notifications, (Names{recordingStartedPlaying, recordingStoppedPlaying}));
    EXPECT_FALSE(recording->isPlaying);

    // Idle: sounding notes stop, nothing else sounds.
    notifications.clear();
    player->calls.clear();
    // The clock still reads 100.75, so the stop of 72 comes at that time.
    Sampler::shared().playNote(72, 1);
    recording->seek(0.3);
    advance(5);
    EXPECT_EQ(player->calls, (Calls{"100.75 play 72 1", "100.75 stop 72"}));
    EXPECT_TRUE(notifications.empty());
}

TEST_F(RecordingTest, TwoTakesPlayTogetherAndTheLaterIsThePlayingOne) {
    auto first = take({Event::noteOn(0, 60, 1), Event::noteOff(1.5, 60)});
    auto second = take({Event::noteOn(0, 64, 1), Event::noteOff(0.5, 64), Event::noteOn(0.75, 65, 1),
                        Event::noteOff(2, 65)});
    // The first take is watched, so every notification from the second is marked (other).
    watched = first.get();
    first->startPlayback();
    advance(0.25);
    // Started at 100.25, the second take's events fall at 100.25, 100.75, 101 and 102.25.
    second->startPlayback();
    EXPECT_EQ(Recording::playing, second);
    // These steps reach 100.75, 101 and 101.5, where the first take ends.
    for (double step : {0.5, 0.25, 0.5})
        advance(step);
    EXPECT_EQ(player->calls, (Calls{"100 play 60 1", "100.25 play 64 1", "100.75 stop 64", "101 play 65 1",
                                    "101.5 stop 60", "101.5 stop 65"}));
    // The end of the first silenced the second's note, whose chain goes on.
    EXPECT_FALSE(Recording::playing);
    EXPECT_TRUE(second->isPlaying);
    // Another 0.75 s reaches 102.25, the time of the second take's last event at 2 s.
    advance(0.75);
    EXPECT_EQ(player->calls.back(), "102.25 stop 65");
    EXPECT_FALSE(second->isPlaying);
    EXPECT_EQ(notifications, (Names{recordingStartedPlaying,
                                    recordingStartedPlaying + std::string(" (other)"), recordingDidPlayToEnd,
                                    recordingStoppedPlaying, recordingDidPlayToEnd + std::string(" (other)"),
                                    recordingStoppedPlaying + std::string(" (other)")}));
}

TEST_F(RecordingTest, APendingStepHoldsItsTakeOnlyUntilItRunsOrIsCancelled) {
    // Weak pointers let the test see when nothing holds a take any longer.
    std::weak_ptr<Recording> stopped, ended;
    {
        auto recording = take(twoNotes);
        stopped = recording;
        recording->startPlayback();
    }
    EXPECT_FALSE(stopped.expired()); // the pending step keeps a playing take
    stopped.lock()->stopPlayback();
    EXPECT_TRUE(stopped.expired()); // the cancelled step, still queued, holds it no more
    {
        auto recording = take(twoNotes);
        ended = recording;
        recording->startPlayback();
    }
    // Eight quarter steps, 2 s in all, pass the take's end at 1.25 s, after which nothing holds
    // it.
    for (int i = 0; i < 8; ++i)
        advance(0.25);
    EXPECT_TRUE(ended.expired());
}

TEST_F(RecordingTest, PlayingBackWhileRecordingCapturesThePlayback) {
    const auto path = documentsFile("played.mid");
    {
        auto saved = take(twoNotes);
        saved->url = path;
        ASSERT_TRUE(saved->save());
    }
    // With a current take set, the fixture's capture records whatever the sampler plays, playback
    // included.
    Recording::current = Recording::create();
    auto played = Recording::load(path);
    // 3 s pass before anything plays; the take's times count from its first captured note, so this
    // silence is not in it.
    advance(3);
    played->startPlayback();
    // The steps reach 103.5, 104.25 (the end) and 105; the keyboard note at 105 comes 2 s after
    // the first captured note.
    for (double step : {0.5, 0.75, 0.75})
        advance(step);
    Sampler::shared().playNote(40, 0.9); // the keyboard joins in
    // At 0.5 the start of 62 stands before the end of 60, not in the order they were played.
    EXPECT_EQ(Recording::current->events,
              (std::vector<Event>{Event::noteOn(0, 60, 0), Event::noteOn(0.5, 62, 0), Event::noteOff(0.5, 60),
                                  Event::noteOff(1.25, 62), Event::noteOn(2, 40, 0)}));
    EXPECT_FALSE(played->isPlaying);
    // The saved 0.5 becomes trunc(0.5 × 127) = 63 steps, so the loaded take plays at 63/127 and
    // the capture records that velocity.
    EXPECT_DOUBLE_EQ(Recording::current->events[0].velocity, 63.0 / 127);
}
