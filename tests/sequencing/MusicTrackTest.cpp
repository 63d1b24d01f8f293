/*
 * Checks that MusicTrack keeps events in time order, computes its length and edits ranges, and
 * that the iterator works, along with Duration's whole-frame rounding and MusicSequence's track
 * disposal. Ranges given to clear, merge and copyInsert include both ends.
 */
#include "sequencing/MusicTrack.h"
#include "sequencing/Duration.h"
#include "sequencing/MusicEventIterator.h"
#include "sequencing/MusicSequence.h"

#include <gtest/gtest.h>

using namespace sequencing;

namespace {

std::vector<double> times(const MusicTrack& track) {
    std::vector<double> out;
    for (const auto& event : track.events())
        out.push_back(event.time);
    return out;
}

// A note on channel 0 at velocity 100 with release velocity 0 and the given key and duration.
MIDINoteMessage note(std::uint8_t key, float duration = 1) {
    return {0, key, 100, 0, duration};
}

} // namespace

TEST(MusicTrackTest, EventsStayInTimeOrderAndTheLengthCoversThem) {
    MusicTrack track;
    track.newMIDINoteEvent(2, note(60, 3));
    track.newMIDINoteEvent(1, note(61));
    // An event added at a time that already has events goes after them, as the index-2 check
    // shows.
    track.newExtendedTempoEvent(2, 90);
    EXPECT_EQ(times(track), (std::vector<double>{1, 2, 2}));
    EXPECT_EQ(track.events()[2].type(), MusicEventType::extendedTempo); // after the earlier event of beat 2
    // The length reaches the last note end: beat 2 plus a 3-beat duration gives 5.
    EXPECT_DOUBLE_EQ(track.length(), 5.0);
}

TEST(MusicTrackTest, ClearMergeAndCopyInsertTakeRangesWithBothEnds) {
    MusicTrack source;
    for (int beat = 0; beat <= 4; ++beat)
        source.newMIDINoteEvent(beat, note(std::uint8_t(60 + beat)));

    MusicTrack merged;
    merged.newMIDINoteEvent(10, note(1));
    // Beats 1, 2 and 3 are copied so that 1 lands at 10, giving 10, 11 and 12 beside the existing
    // event at 10.
    source.merge(1, 3, merged, 10);
    EXPECT_EQ(times(merged), (std::vector<double>{10, 10, 11, 12}));

    MusicTrack inserted;
    inserted.newMIDINoteEvent(0, note(1));
    inserted.newMIDINoteEvent(5, note(2));
    // Copies beats 1 through 3 to start at 5 and shifts events at 5 or later by end minus start,
    // which is 2, so the old beat-5 event sits at 7 beside the copied beat 3.
    source.copyInsert(1, 3, inserted, 5);
    EXPECT_EQ(times(inserted), (std::vector<double>{0, 5, 6, 7, 7})); // the old beat-5 event moved by 2

    source.clear(1, 3);
    EXPECT_EQ(times(source), (std::vector<double>{0, 4}));
}

TEST(MusicTrackTest, IteratorSeeksStepsReplacesAndDeletes) {
    auto track = std::make_shared<MusicTrack>();
    for (int beat = 0; beat < 4; ++beat)
        track->newMIDINoteEvent(beat, note(std::uint8_t(60 + beat)));
    EXPECT_FALSE(MusicEventIterator::create(nullptr));
    auto iterator = MusicEventIterator::create(track);

    // Seeking between events lands on the first event at or after that time.
    iterator->seek(1.5);
    ASSERT_TRUE(iterator->hasCurrentEvent());
    EXPECT_EQ(iterator->currentEvent()->time, 2);
    iterator->previousEvent();
    EXPECT_EQ(iterator->currentEvent()->time, 1);

    // A 7-beat note at beat 1 makes the track 1 + 7 = 8 beats long.
    EXPECT_TRUE(iterator->setEventInfo(note(99, 7)));
    EXPECT_EQ(std::get<MIDINoteMessage>(track->events()[1].data).note, 99);
    EXPECT_DOUBLE_EQ(track->length(), 8.0);

    // After a delete the iterator points at the event that followed.
    EXPECT_TRUE(iterator->deleteEvent());
    EXPECT_EQ(iterator->currentEvent()->time, 2);
    iterator->seek(10);
    EXPECT_FALSE(iterator->hasCurrentEvent());
    EXPECT_FALSE(iterator->deleteEvent());
    EXPECT_EQ(times(*track), (std::vector<double>{0, 2, 3}));
}

TEST(MusicTrackTest, DurationInSecondsIsWholeFrames) {
    EXPECT_DOUBLE_EQ(Duration::fromSeconds(1.5, 44100, 120).beats, 3.0);
    EXPECT_DOUBLE_EQ((Duration{3.0, 44100, 120}.seconds()), 1.5);
    // 1/480 beat at 120 BPM is 1/960 second, or 45.9375 frames at 44100, and counts as 45 whole
    // frames.
    const double seconds = Duration{1.0 / 480, 44100, 120}.seconds(); // 45.9375 frames
    EXPECT_DOUBLE_EQ(seconds, 45.0 / 44100);
}

TEST(MusicTrackTest, DisposingATrackTakesOutThatTrackOnly) {
    MusicSequence sequence;
    const auto first = sequence.newTrack(), second = sequence.newTrack(), third = sequence.newTrack();
    // A second disposal and a track from outside the sequence both report false, and the tracks
    // that remain keep their order.
    EXPECT_TRUE(sequence.disposeTrack(second));
    EXPECT_FALSE(sequence.disposeTrack(second));
    EXPECT_FALSE(sequence.disposeTrack(std::make_shared<MusicTrack>()));
    ASSERT_EQ(sequence.trackCount(), 2u);
    EXPECT_EQ(sequence.track(0), first);
    EXPECT_EQ(sequence.track(1), third);
}

TEST(MusicTrackTest, AWholeTrackMergedIntoAnEmptyOneStaysApartFromItWhenEitherChanges) {
    auto source = std::make_shared<MusicTrack>();
    source->newMIDINoteEvent(0, note(60, 2));
    source->newMIDINoteEvent(1, note(62));
    MusicTrack copy;
    // The range 0 to the length, 2, takes both notes because it includes its end.
    source->merge(0, source->length(), copy, 0);
    EXPECT_EQ(copy.events(), source->events());
    EXPECT_DOUBLE_EQ(copy.length(), 2.0);

    source->newMIDINoteEvent(3, note(64));
    EXPECT_EQ(times(copy), (std::vector<double>{0, 1}));
    // Clearing the copy leaves the source alone, just as adding to the source above left the copy
    // alone.
    copy.clear(1, 1);
    EXPECT_EQ(times(*source), (std::vector<double>{0, 1, 3}));

    MusicTrack second;
    source->merge(0, source->length(), second, 0);
    // A new iterator starts at the first event, so this deletes the beat-0 note from source only.
    MusicEventIterator::create(source)->deleteEvent();
    EXPECT_EQ(times(second), (std::vector<double>{0, 1, 3}));
    EXPECT_EQ(times(*source), (std::vector<double>{1, 3}));
}
