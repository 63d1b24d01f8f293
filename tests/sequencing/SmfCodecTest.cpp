/*
 * Tests MusicSequence's Standard MIDI File writer and reader against hand-built files from
 * SmfTestFiles. Writing emits a format 1 file with the tempo track first and turns each note into
 * a start and an end message. Reading pairs ends with starts per channel and key, gathers tempo
 * into the tempo track and refuses malformed input, which leaves the sequence empty. With a
 * ticks-per-beat division, loaded times are ticks divided by that division.
 */
#include "sequencing/MusicEventIterator.h"
#include "sequencing/MusicSequence.h"
#include "sequencing/StandardMidiFile.h"

#include "SmfTestFiles.h"

#include <gtest/gtest.h>

using namespace sequencing;
using namespace smf_test_files;

namespace {

// Keeps only note events and their times, so meta and tempo events don't affect the comparisons.
std::vector<std::pair<double, MIDINoteMessage>> notes(const MusicTrack& track) {
    std::vector<std::pair<double, MIDINoteMessage>> out;
    for (const auto& event : track.events())
        if (const auto* note = std::get_if<MIDINoteMessage>(&event.data)) out.emplace_back(event.time, *note);
    return out;
}

// A meta event of type 3 whose data is the name's characters.
MIDIMetaEvent trackName(const std::string& name) {
    return {3, std::vector<std::uint8_t>(name.begin(), name.end())};
}

} // namespace

TEST(SmfCodecTest, WritesFormatOneWithTempoTrackNotesAsOnOffPairsAndEndOfTrack) {
    MusicSequence sequence;
    sequence.tempoTrack()->newExtendedTempoEvent(0, 120);
    const auto notes = sequence.newTrack();
    notes->newMetaEvent(0, trackName("Unnamed"));
    notes->newMIDINoteEvent(0, {0, 60, 114, 0, 3.0f});
    notes->setLength(3);

    const auto data = sequence.createMIDIFileData(480);
    ASSERT_TRUE(data);
    // Two tracks, tempo then notes. At 480 ticks a beat the 3-beat note ends 1440 ticks after its
    // start, with release velocity 0. The end of track follows at delta 0 because the length is
    // also 3 beats.
    const std::string expected = header(1, 2, 480) +
                                 track(bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}) + endOfTrack) +
                                 track(bytes({0x00, 0xFF, 0x03, 0x07}) + "Unnamed" +
                                       bytes({0x00, 0x90, 60, 114, 0x8B, 0x20, 0x80, 60, 0}) + endOfTrack);
    EXPECT_EQ(*data, expected);
    // A zero division is refused, and so is one with the top bit set, which marks SMPTE timing in
    // a standard MIDI file.
    EXPECT_FALSE(sequence.createMIDIFileData(0));
    EXPECT_FALSE(sequence.createMIDIFileData(0x8000));
}

TEST(SmfCodecTest, AtOneTickEndsOfEarlierNotesComeBeforeStartsAndZeroLengthNotesStayWhole) {
    MusicSequence sequence;
    const auto track = sequence.newTrack();
    track->newMIDINoteEvent(0, {0, 62, 100, 0, 1.0f}); // ends at beat 1
    track->newMIDINoteEvent(1, {0, 62, 90, 0, 1.0f});  // re-struck at beat 1
    track->newMIDINoteEvent(1, {0, 64, 80, 0, 0.0f});  // zero length at beat 1

    MusicSequence loaded;
    // At beat 1 the first 62's end is written before the new start, so it doesn't cut the
    // re-struck note short, and the zero-length 64 keeps its start and end on the same tick.
    ASSERT_TRUE(loaded.loadMIDIData(*sequence.createMIDIFileData(480)));
    // Only the note track comes back as a track; the conductor track that is written first feeds
    // the tempo track.
    ASSERT_EQ(loaded.trackCount(), 1u);
    EXPECT_EQ(notes(*loaded.track(0)),
              (std::vector<std::pair<double, MIDINoteMessage>>{
                  {0.0, {0, 62, 100, 0, 1.0f}}, {1.0, {0, 62, 90, 0, 1.0f}}, {1.0, {0, 64, 80, 0, 0.0f}}}));
}

TEST(SmfCodecTest, ReadsRunningStatusAndVelocityZeroAsNoteEnd) {
    MusicSequence sequence;
    ASSERT_TRUE(sequence.loadMIDIData(runningStatusFile()));
    ASSERT_EQ(sequence.trackCount(), 1u);
    EXPECT_EQ(notes(*sequence.track(0)), (std::vector<std::pair<double, MIDINoteMessage>>{
                                             {0.0, {0, 60, 100, 0, 1.0f}}, {0.0, {0, 64, 80, 0, 2.0f}}}));
    const auto& tempo = sequence.tempoTrack()->events();
    ASSERT_EQ(tempo.size(), 1u);
    // The file's tempo lands in the tempo track, not in track 0.
    EXPECT_EQ(std::get<ExtendedTempoEvent>(tempo[0].data).bpm, 60.0);
    EXPECT_DOUBLE_EQ(sequence.track(0)->length(), 2.0);
}

TEST(SmfCodecTest, PairsNoteEndsFirstInFirstOutPerChannelAndKey) {
    // Two overlapping 60s on channel 0 and one on channel 1; an end nobody began; a note
    // never ended, which lasts to the end of its track.
    const std::string file = header(1, 1, 100) + track(bytes({0x00, 0x90, 60,   10, // A starts at 0
                                                              0x0A, 0x90, 60,   20, // B starts at 10
                                                              0x00, 0x91, 60,   30, // C (channel 1) at 10
                                                              0x0A, 0x80, 61,   0,  // end without start
                                                              0x00, 0x80, 60,   5,  // ends A at 20
                                                              0x0A, 0x81, 60,   0,  // ends C at 30
                                                              0x0A, 0x80, 60,   0,  // ends B at 40
                                                              0x00, 0x90, 70,   40, // D at 40, never ended
                                                              0x3C, 0xFF, 0x2F, 0x00})); // track ends at 100
    MusicSequence sequence;
    ASSERT_TRUE(sequence.loadMIDIData(file));
    ASSERT_EQ(sequence.trackCount(), 1u);
    // At 100 ticks a beat: the end at tick 20 closes A, the earliest open 60 on channel 0, so A is
    // 0.2 beats with release 5. B runs 10 to 40, which is 0.3. C on channel 1 runs 10 to 30, which
    // is 0.2. D runs to the track end at 100, which is 0.6. The end of key 61 has no start and
    // adds nothing.
    EXPECT_EQ(notes(*sequence.track(0)),
              (std::vector<std::pair<double, MIDINoteMessage>>{{0.0, {0, 60, 10, 5, 0.2f}},
                                                               {0.1, {0, 60, 20, 0, 0.3f}},
                                                               {0.1, {1, 60, 30, 0, 0.2f}},
                                                               {0.4, {0, 70, 40, 0, 0.6f}}}));
}

TEST(SmfCodecTest, TracksAndTempoOfEachFormat) {
    const std::string tempoAtZero = bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    // At 60 ticks a beat, tick 480 is beat 8.
    const std::string tempoAtBeat8 = bytes({0x83, 0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90}); // tick 480
    const std::string note = bytes({0x00, 0x99, 36, 100, 0x3C, 0x89, 36, 0});
    struct Case {
        const char* what;
        std::string file;
        std::size_t tracks;
        std::vector<double> tempos;
    };
    // A format 1 first track without notes becomes the tempo track. Otherwise the tracks are kept
    // and their tempo events are still copied into the tempo track.
    const Case cases[] = {
        {"format 1 conductor goes to the tempo track",
         header(1, 3, 60) + track(tempoAtZero + tempoAtBeat8 + endOfTrack) + track(note + endOfTrack) +
             track(note + endOfTrack),
         2,
         {120, 240}},
        {"format 1 first track with notes stays a track",
         header(1, 1, 60) + track(tempoAtZero + note + endOfTrack),
         1,
         {120}},
        {"format 2 keeps every track",
         header(2, 2, 60) + track(tempoAtZero + endOfTrack) + track(note + endOfTrack),
         2,
         {120}},
        {"zero tracks", header(1, 0, 480), 0, {}},
        {"unknown chunks are skipped",
         header(0, 1, 60) + chunk("XFIL", "abc") + track(note + endOfTrack),
         1,
         {}},
    };
    for (const Case& c : cases) {
        MusicSequence sequence;
        ASSERT_TRUE(sequence.loadMIDIData(c.file)) << c.what;
        EXPECT_EQ(sequence.trackCount(), c.tracks) << c.what;
        std::vector<double> tempos;
        for (const auto& event : sequence.tempoTrack()->events())
            if (const auto* tempo = std::get_if<ExtendedTempoEvent>(&event.data))
                tempos.push_back(tempo->bpm);
        EXPECT_EQ(tempos, c.tempos) << c.what;
    }
}

TEST(SmfCodecTest, SmpteTimeIsReadAsSecondsAt120Bpm) {
    // 25 frames per second, 40 ticks per frame: 1000 ticks a second.
    const std::string file =
        header(0, 1, 0xE728) + track(bytes({0x00, 0x90, 60, 100, 0x87, 0x68, 0x80, 60, 0}) + endOfTrack);
    // Ticks count as seconds here, not beats: at 1000 ticks a second and an assumed 120 BPM, a
    // 2.0-beat duration means the note lasted one second.
    MusicSequence sequence;
    ASSERT_TRUE(sequence.loadMIDIData(file));
    EXPECT_EQ(notes(*sequence.track(0)),
              (std::vector<std::pair<double, MIDINoteMessage>>{{0.0, {0, 60, 100, 0, 2.0f}}}));
}

TEST(SmfCodecTest, MalformedFilesLeaveTheSequenceEmpty) {
    // A well-formed file whose bytes the header cases cut short or splice.
    const std::string good =
        header(0, 1, 96) + track(bytes({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}) + endOfTrack);
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"empty", ""},
        {"not a MIDI file", "RIFF....WAVEfmt "},
        {"header cut short", good.substr(0, 10)},
        {"header length past the end", "MThd" + bigEndian(0xFFFFFFF0, 4) + good.substr(8)},
        {"event cut by the end of its track, more tracks following",
         header(0, 2, 96) + track(bytes({0x00, 0x90, 60})) + track(endOfTrack)},
        {"last track running past the end, malformed where it ends",
         header(0, 1, 96) + "MTrk" + bigEndian(100, 4) + bytes({0x00, 0x90, 60, 100, 0x60, 0x90, 0x90})},
        {"data before any status", header(0, 1, 96) + track(bytes({0x00, 0x3C, 0x40}) + endOfTrack)},
        {"meta length past the end",
         header(0, 1, 96) + track(bytes({0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F}))},
        {"variable length of five bytes",
         header(0, 1, 96) + track(bytes({0x80, 0x80, 0x80, 0x80, 0x00}) + endOfTrack)},
        {"system message in a file", header(0, 1, 96) + track(bytes({0x00, 0xF8}) + endOfTrack)},
        {"status byte where data belongs",
         header(0, 1, 96) + track(bytes({0x00, 0x90, 0x90, 0x40}) + endOfTrack)},
        {"division zero", header(0, 1, 0) + track(endOfTrack)},
        {"format 3", header(3, 1, 96) + track(endOfTrack)},
    };
    for (const Case& c : cases) {
        MusicSequence sequence;
        // Content placed before the load must be gone once the load is refused, so a failure
        // clears the sequence rather than keeping what it held.
        sequence.newTrack();
        sequence.tempoTrack()->newExtendedTempoEvent(0, 90);
        EXPECT_FALSE(sequence.loadMIDIData(c.file)) << c.what;
        EXPECT_EQ(sequence.trackCount(), 0u) << c.what;
        EXPECT_TRUE(sequence.tempoTrack()->events().empty()) << c.what;
    }
}

TEST(SmfCodecTest, RoundTripKeepsMetaEventsTempoChangesAndLength) {
    MusicSequence sequence;
    sequence.tempoTrack()->newExtendedTempoEvent(0, 100);
    sequence.tempoTrack()->newExtendedTempoEvent(8, 60);
    const auto track = sequence.newTrack();
    track->newMetaEvent(0, trackName("Tune"));
    // Fifty notes a quarter beat apart (120 ticks at 480), with channel, key and velocity all
    // varying, so every field must survive the round trip.
    for (int i = 0; i < 50; ++i)
        track->newMIDINoteEvent(i * 0.25,
                                {std::uint8_t(i % 16), std::uint8_t(40 + i), std::uint8_t(1 + i), 0, 0.5f});
    // A length past the last note end must come back through the end-of-track time.
    track->setLength(20);

    MusicSequence loaded;
    ASSERT_TRUE(loaded.loadMIDIData(*sequence.createMIDIFileData(480)));
    ASSERT_EQ(loaded.trackCount(), 1u);
    EXPECT_EQ(loaded.track(0)->events(), track->events());
    EXPECT_DOUBLE_EQ(loaded.track(0)->length(), 20.0);
    EXPECT_EQ(loaded.tempoTrack()->events(), sequence.tempoTrack()->events());
}

TEST(SmfCodecTest, TracksPastTheLimitAreCheckedForTempoButNotKept) {
    const std::string note = bytes({0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0});
    // At 96 ticks a beat this delta puts the tempo at beat 2.
    const std::string tempoAtBeat2 = bytes({0x81, 0x40, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}); // 60 BPM
    const std::string file = header(1, 3, 96) + track(note + endOfTrack) + track(note + endOfTrack) +
                             track(tempoAtBeat2 + note + endOfTrack);
    MusicSequence sequence;
    // A limit of 1 keeps only the first track, yet every track is still read.
    ASSERT_TRUE(sequence.loadMIDIData(file, 1));
    ASSERT_EQ(sequence.trackCount(), 1u); // a format 1 first track with notes is a track
    EXPECT_EQ(notes(*sequence.track(0)),
              (std::vector<std::pair<double, MIDINoteMessage>>{{0.0, {0, 60, 100, 0, 1.0f}}}));
    ASSERT_EQ(sequence.tempoTrack()->events().size(), 1u);
    // The tempo from the third track, which is not kept, still reaches the tempo track at beat 2.
    EXPECT_EQ(sequence.tempoTrack()->events()[0], (MusicEvent{2.0, ExtendedTempoEvent{60}}));

    // A track past the limit must still be well formed.
    const std::string brokenLast =
        header(1, 2, 96) + track(note + endOfTrack) + track(bytes({0x00, 0x90, 0x90, 0x40}) + endOfTrack);
    // A refused load also clears the one track left by the previous load.
    EXPECT_FALSE(sequence.loadMIDIData(brokenLast, 1));
    EXPECT_EQ(sequence.trackCount(), 0u);
}
