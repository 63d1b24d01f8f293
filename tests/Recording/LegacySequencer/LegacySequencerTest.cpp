/*
 * Checks the legacy sequencer's tempo track, its tracks and notes, and its round trip through
 * standard MIDI file data. Each case builds a sequencer, edits it with setTempo, addTrack, add and
 * setLength, writes it with genData and reads it back by constructing a sequencer from a file
 * path. The fixture turns audio logging off for the length of each case.
 */
#include "Recording/LegacySequencer/TSMusicTrack.h"
#include "Recording/LegacySequencer/TSSequencerLegacy.h"
#include "audio/Log.h"
#include "sequencing/MusicEventIterator.h"

#include "tests/TestSupport/TemporaryDirectory.h"
#include "tests/sequencing/SmfTestFiles.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tessaly;

namespace {

class LegacySequencerTest : public ::testing::Test {
protected:
    void SetUp() override { audio::setLogEnabled(false); }
    // Logging comes back on after each case, so later tests in the same process still log.
    void TearDown() override { audio::setLogEnabled(true); }
};

// A Duration of `value` beats, with the other two arguments fixed at 44100 and 120 in every case.
sequencing::Duration beats(double value) {
    return {value, 44100, 120};
}

} // namespace

// Each pair is (asked, set): 5 is raised to 10, 300 is lowered to 280 and 120 is kept. Calling
// setTempo(90) first shows that a second call replaces the beat-0 event rather than adding one.
TEST_F(LegacySequencerTest, SetTempoClampsAndLeavesOneTempoEventAtBeatZero) {
    for (const auto& [asked, set] : {std::pair{5.0, 10.0}, {300.0, 280.0}, {120.0, 120.0}}) {
        TSSequencerLegacy sequencer;
        sequencer.setTempo(90);
        sequencer.setTempo(asked);
        EXPECT_EQ(sequencer.tempoEvents(), (std::vector<std::pair<double, double>>{{0.0, set}})) << asked;
        EXPECT_EQ(sequencer.sequence->tempoTrack()->events().size(), 1u);
    }
    TSSequencerLegacy fresh;
    EXPECT_EQ(fresh.tempo(), 120);
    EXPECT_DOUBLE_EQ(fresh.length().beats, 0.0);
    EXPECT_FALSE(fresh.isPlaying());
}

// addTrack appends the track and returns that same pointer. The track's first event is its name as
// a type-3 meta event at time 0, and initMusicTrack holds the same events as internalMusicTrack.
TEST_F(LegacySequencerTest, AddedTrackStartsWithItsNameAndCopiesItsEvents) {
    TSSequencerLegacy sequencer;
    const auto track = sequencer.addTrack("Bass");
    ASSERT_EQ(sequencer.tracks.size(), 1u);
    EXPECT_EQ(sequencer.tracks.back(), track);
    const auto& first = track->internalMusicTrack->events().front();
    EXPECT_EQ(first.time, 0);
    EXPECT_EQ(std::get<sequencing::MIDIMetaEvent>(first.data),
              (sequencing::MIDIMetaEvent{3, {'B', 'a', 's', 's'}}));
    EXPECT_EQ(track->initMusicTrack->events(), track->internalMusicTrack->events());
    EXPECT_TRUE(track->isNotEmpty());
}

TEST_F(LegacySequencerTest, SetLengthShortensNotesPastTheEndAndKeepsTheName) {
    TSSequencerLegacy sequencer;
    const auto track = sequencer.addTrack("Unnamed");
    // The messages below give time, channel, note, velocity and duration, so add takes note,
    // velocity, start, duration and channel.
    track->add(64, 90, beats(3), beats(2), 5);
    track->add(60, 80, beats(1), beats(1), 0);
    // Cutting at beat 4 shortens the note at beat 3 from 2 beats to 1 and leaves the note ending
    // at beat 2 alone. The messages come out in time order, although they were added in the other
    // order.
    sequencer.setLength(beats(4));
    EXPECT_EQ(track->noteMessages(),
              (std::vector<TSMusicTrack::TSMIDINoteMessage>{{1, 0, 60, 80, 1.0f}, {3, 5, 64, 90, 1.0f}}));
    EXPECT_DOUBLE_EQ(track->length(), 4.0);
    EXPECT_DOUBLE_EQ(sequencer.sequence->tempoTrack()->length(), 4.0);
    EXPECT_EQ(track->internalMusicTrack->events().front().type(), sequencing::MusicEventType::meta);

    // clear empties the whole track, the name event included.
    track->clear();
    EXPECT_TRUE(track->isEmpty());
}

TEST_F(LegacySequencerTest, LoadedFileGivesTempoChangesAndNotesOfEveryChannel) {
    TSSequencerLegacy written;
    written.setTempo(100);
    written.sequence->tempoTrack()->newExtendedTempoEvent(8, 60);
    const auto track = written.addTrack("Unnamed");
    // Notes on channels 9 and 0 share one track, and after loading they are still in a single
    // track with their channels.
    track->add(36, 100, beats(0), beats(1), 9);
    track->add(60, 70, beats(2), beats(0.5), 0);
    const auto data = written.genData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->substr(12, 2), std::string("\x01\xE0", 2)); // 480 ticks per quarter note

    TemporaryDirectory root;
    const auto path = root.write("t.mid", *data);
    TSSequencerLegacy loaded(path);
    EXPECT_EQ(loaded.tempoEvents(), (std::vector<std::pair<double, double>>{{0, 100}, {8, 60}}));
    ASSERT_EQ(loaded.tracks.size(), 1u);
    EXPECT_EQ(loaded.tracks[0]->noteMessages(),
              (std::vector<TSMusicTrack::TSMIDINoteMessage>{{0, 9, 36, 100, 1.0f}, {2, 0, 60, 70, 0.5f}}));
    // In memory each loaded track is named at beat 0 (the file keeps its own name too).
    const auto& events = loaded.tracks[0]->internalMusicTrack->events();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const sequencing::MusicEvent& e) {
        const auto* meta = std::get_if<sequencing::MIDIMetaEvent>(&e.data);
        return meta && e.time == 0 && std::string(meta->data.begin(), meta->data.end()) == "InitializedTrack";
    }));

    // A file of four header bytes and nothing more cannot be read, so the sequencer is left with
    // no tracks and no tempo events.
    TSSequencerLegacy unreadable(root.write("bad.mid", "MThd"));
    EXPECT_TRUE(unreadable.tracks.empty());
    EXPECT_TRUE(unreadable.tempoEvents().empty());
}

TEST_F(LegacySequencerTest, FilesPastTheSizeLimitAreNeitherReadNorWritten) {
    // Millions of notes fit, days of dense playing; reading a larger file could cost gigabytes,
    // as each byte of notes becomes several in memory. What is written can always be read.
    EXPECT_EQ(sequencing::MusicSequence::maximumMIDIFileSize, std::size_t{64} << 20);
    TSSequencerLegacy written;
    written.addTrack("Unnamed")->add(60, 100, beats(0), beats(1), 0);
    const std::string file = *written.genData();
    // The padding chunk spends 8 bytes on its id and length, so size - file.size() - 8 zero bytes
    // make the file exactly `size` long.
    const auto padded = [&](std::size_t size) { // an unknown chunk fills the file to the size
        return file + "XPAD" + smf_test_files::bigEndian(std::uint32_t(size - file.size() - 8), 4) +
               std::string(size - file.size() - 8, '\0');
    };
    TemporaryDirectory root;
    const auto limit = sequencing::MusicSequence::maximumMIDIFileSize;
    EXPECT_EQ(TSSequencerLegacy(root.write("largest.mid", padded(limit))).tracks.size(), 1u);
    // One byte over the limit and the file is refused whole.
    EXPECT_TRUE(TSSequencerLegacy(root.write("larger.mid", padded(limit + 1))).tracks.empty());

    // A track name of `limit` bytes alone takes the data past the limit, so genData returns an
    // empty value.
    written.addTrack(std::string(limit, 'n'));
    EXPECT_FALSE(written.genData());
}
