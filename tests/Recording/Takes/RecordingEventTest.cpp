/*
 * Checks the event value and the helpers built on it: equality that leaves velocity out, the order
 * sortEvents gives, NoteEventsInOrder reaching that same order from notes listed by start, the
 * text of formatDuration, a take's duration, and the capture of keyboard notes into the current
 * take. The plain tests use values alone; the fixture tests need its manual clock and sampler.
 */
#include "RecordingFixture.h"

#include "Recording/Takes/FormatDuration.h"

#include <cmath>
#include <limits>
#include <random>

using namespace tessaly;
using Event = RecordingEvent;

TEST(RecordingEventTest, EqualityIgnoresVelocity) {
    EXPECT_EQ(Event::noteOn(1.0, 60, 0.9), Event::noteOn(1.0, 60, 0.2));
    EXPECT_NE(Event::noteOn(1.0, 60, 0.9), Event::noteOff(1.0, 60));
    EXPECT_NE(Event::noteOn(1.0, 60, 0.9), Event::noteOn(1.0, 61, 0.9));
    EXPECT_NE(Event::noteOff(1.0, 60), Event::noteOff(1.5, 60));
    // Pedal events carry no note, so here only kind and time tell them apart.
    EXPECT_EQ((Event{.kind = Event::Kind::pedalDown, .timestamp = 2.0}),
              (Event{.kind = Event::Kind::pedalDown, .timestamp = 2.0}));
    EXPECT_NE((Event{.kind = Event::Kind::pedalDown, .timestamp = 2.0}),
              (Event{.kind = Event::Kind::pedalUp, .timestamp = 2.0}));
}

TEST(RecordingEventTest, SortingIsByTimeWithStartsBeforeEndsExceptEndsOfEarlierNotes) {
    struct Case {
        const char* what;
        std::vector<Event> events, sorted;
    };
    // At one time, starts go before ends, except that an end stays before a start of its own key,
    // so a re-struck note keeps its end ahead of the new start and the second strike is not cut
    // short; ends keep their list order among themselves.
    const Case cases[] = {
        {"starts before ends at one time",
         {Event::noteOff(1.0, 60), Event::noteOn(1.0, 62, 1), Event::noteOn(0.5, 64, 1)},
         {Event::noteOn(0.5, 64, 1), Event::noteOn(1.0, 62, 1), Event::noteOff(1.0, 60)}},
        {"two ends at one time keep their order",
         {Event::noteOff(1.0, 61), Event::noteOff(1.0, 60)},
         {Event::noteOff(1.0, 61), Event::noteOff(1.0, 60)}},
        {"a re-struck note is not cut short",
         {Event::noteOn(0, 62, 1), Event::noteOff(1.0, 62), Event::noteOn(1.0, 62, 1),
          Event::noteOff(2.0, 62)},
         {Event::noteOn(0, 62, 1), Event::noteOff(1.0, 62), Event::noteOn(1.0, 62, 1),
          Event::noteOff(2.0, 62)}},
        {"the end of an earlier note goes after a start of another key at its time",
         {Event::noteOn(0, 60, 1), Event::noteOff(1.0, 60), Event::noteOn(1.0, 62, 1)},
         {Event::noteOn(0, 60, 1), Event::noteOn(1.0, 62, 1), Event::noteOff(1.0, 60)}},
        {"an end of an earlier note and an end without start keep their order",
         {Event::noteOn(0, 60, 1), Event::noteOff(1.0, 61), Event::noteOff(1.0, 60)},
         {Event::noteOn(0, 60, 1), Event::noteOff(1.0, 61), Event::noteOff(1.0, 60)}},
        {"a zero-length note starts before it ends",
         {Event::noteOn(1.0, 64, 1), Event::noteOff(1.0, 64), Event::noteOn(0.5, 60, 1),
          Event::noteOff(1.0, 60)},
         {Event::noteOn(0.5, 60, 1), Event::noteOn(1.0, 64, 1), Event::noteOff(1.0, 64),
          Event::noteOff(1.0, 60)}},
    };
    for (const Case& c : cases) {
        auto events = c.events;
        Recording::sortEvents(events);
        EXPECT_EQ(events, c.sorted) << c.what;
        for (std::size_t i = 0; i < events.size(); ++i) // equality ignores velocity; order must not
            EXPECT_EQ(events[i].kind, c.sorted[i].kind) << c.what;
    }
}

TEST(RecordingEventTest, EventsOfNotesInOrderAreSortedAsAnyListIs) {
    // Random notes in order of their starts, on few keys and a coarse grid of times, so that
    // starts, ends and re-strikes often meet at one time; some notes have no length.
    std::mt19937 random(4102);
    // Fifty rounds of 300 notes each.
    for (int round = 0; round < 50; ++round) {
        std::vector<TimedNote> notes;
        std::vector<Event> expected;
        double start = 0;
        for (int n = 0; n < 300; ++n) {
            // Starts move on by 0, 0.25 or 0.5 s, and notes last 0 to 1 s in quarter steps on keys
            // 60 to 63.
            start += (random() % 3) * 0.25;
            const TimedNote note{start, start + (random() % 5) * 0.25, 60 + int(random() % 4), n / 300.0};
            notes.push_back(note);
            expected.push_back(
                Event::noteOn(note.start, note.note, note.velocity)); // velocities tell notes apart
            expected.push_back(Event::noteOff(note.end, note.note));
        }
        // The expected list is every event sorted at once; NoteEventsInOrder must reach the same
        // list from the notes in start order.
        Recording::sortEvents(expected);
        // It is given the count of notes up front.
        NoteEventsInOrder inOrder(notes.size());
        for (const auto& note : notes)
            inOrder.add(note);
        const auto events = inOrder.finish();
        ASSERT_EQ(events, expected) << round;
        for (std::size_t i = 0; i < events.size(); ++i) {
            ASSERT_EQ(events[i].kind, expected[i].kind) << round << " " << i;
            // Each note has its own velocity, n/300, so this checks that each start came from its
            // own note, which plain equality would miss.
            ASSERT_EQ(events[i].velocity, expected[i].velocity) << round << " " << i;
        }
    }
    // No notes give no events.
    EXPECT_TRUE(NoteEventsInOrder(0).finish().empty());
}

TEST(RecordingEventTest, FormatDurationTable) {
    // Seconds round to the nearest whole: 0.49 gives 0:00, 59.5 carries to 1:00 and 3599.4 stays
    // 59:59. Hours appear from 3600 on, with minutes and seconds in two digits. NaN and infinity
    // give 0:00.
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},
        {0.49, "0:00"},
        {59.5, "1:00"},
        {61, "1:01"},
        {3599.4, "59:59"},
        {3600, "1:00:00"},
        {3725, "1:02:05"},
        {-61, "-1:-1"},
        {-3725, "-1:-2:-5"},
        {std::nan(""), "0:00"},
        {std::numeric_limits<double>::infinity(), "0:00"},
        {1e300, "2500000000000:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatDuration(seconds), text) << seconds;
}

TEST_F(RecordingTest, DurationRunsFromTheFirstToTheLastEventInListOrder) {
    // Duration is the last event's timestamp less the first's: no event or one event gives 0, and
    // 2.0 − 0.5 gives 1.5.
    EXPECT_EQ(take({})->duration(), 0);
    EXPECT_EQ(take({Event::noteOn(3, 60, 1)})->duration(), 0);
    EXPECT_EQ(take({Event::noteOn(0.5, 60, 1), Event::noteOff(2.0, 60)})->duration(), 1.5);
}

TEST_F(RecordingTest, TheClockStartsAtTheFirstCapturedNote) {
    Recording::current = Recording::create();
    const auto before = std::chrono::system_clock::now() - std::chrono::hours(1);
    // The date is set an hour back so the test can see the first captured note set it anew.
    Recording::current->date = before;
    clock->advance(5); // the silence before the first note is not part of the take
    Sampler::shared().playNote(60, 0.9);
    clock->advance(0.25);
    Sampler::shared().playNote(60, 1.0); // re-struck: stopped first
    clock->advance(0.5);
    Sampler::shared().stopNote(60);
    // Times count from the first note at 105: the re-strike at 105.25 gives an end and a new start
    // at 0.25, and the release at 105.75 gives 0.75.
    EXPECT_EQ(Recording::current->events,
              (std::vector<Event>{Event::noteOn(0, 60, 0.9), Event::noteOff(0.25, 60),
                                  Event::noteOn(0.25, 60, 1.0), Event::noteOff(0.75, 60)}));
    EXPECT_EQ(Recording::current->events[2].velocity, 1.0);
    // 105 is the clock at the first note: 100 plus the 5 s of silence.
    EXPECT_EQ(Recording::current->recordingStartTime, 105.0);
    EXPECT_GT(Recording::current->date, before);
    Recording::current = nullptr;
    Sampler::shared().playNote(61, 1.0); // nothing is recording: nothing is captured, nothing fails
}
