/*
 * Checks how takes are saved as MIDI files and loaded from them. A known take saves to exact
 * bytes, round trips keep times within an audio frame and velocities on the file's 127 steps, and
 * a take of a million notes saves whole. Saving pairs each end with a start and picks a name that
 * overwrites no other file. Loading reads only the first track at the first tempo, and files that
 * are not MIDI, hold only a tempo or are missing load as takes without events. fileOf writes test
 * files through MusicSequence, so loading is tried on files this code did not save.
 */
#include "RecordingFixture.h"

#include "Recording/Takes/TakeName.h"
#include "sequencing/MusicSequence.h"
#include "tests/sequencing/SmfTestFiles.h"

#include <filesystem>

using namespace tessaly;
using namespace smf_test_files;
using Event = RecordingEvent;
namespace fs = std::filesystem;

namespace {

// The file of one note 60 from 0 to 1.5 s at velocity 0.9.
const std::string knownTakeFile =
    header(1, 2, 480) +
    track(bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x8B, 0x20, 0xFF, 0x2F, 0x00})) +
    track(bytes({0x00, 0xFF, 0x03, 0x07}) + "Unnamed" +
          bytes({0x00, 0x90, 60, 114, 0x8B, 0x20, 0x80, 60, 0}) + endOfTrack);

// A file of the given tracks, each note (beat, channel, key, velocity, beats).
struct Note {
    // Position in beats from the start of the track.
    double beat;
    std::uint8_t channel, key, velocity;
    // Length in beats.
    float length;
};
std::string fileOf(const std::vector<std::vector<Note>>& tracks, std::vector<double> tempos) {
    sequencing::MusicSequence sequence;
    // Tempo i starts at beat 8 × i, so {60, 240} changes from 60 to 240 at beat 8.
    for (std::size_t i = 0; i < tempos.size(); ++i)
        sequence.tempoTrack()->newExtendedTempoEvent(8.0 * double(i), tempos[i]);
    for (const auto& notes : tracks) {
        const auto track = sequence.newTrack();
        for (const Note& n : notes)
            track->newMIDINoteEvent(n.beat, {n.channel, n.key, n.velocity, 0, n.length});
    }
    // 480 ticks to the beat.
    return *sequence.createMIDIFileData(480);
}

} // namespace

TEST_F(RecordingTest, SavesAKnownTakeAsTheseBytesAndLoadsItBack) {
    auto recording = take({Event::noteOn(0.0, 60, 0.9), Event::noteOff(1.5, 60)});
    ASSERT_TRUE(recording->save());
    // The first save in a fresh folder takes the name Recording 1.
    EXPECT_EQ(readBytes(documentsFile("Recording 1.mid")), knownTakeFile);
    EXPECT_EQ(recording->events.size(), 2u); // saving leaves the take as it was

    const auto loaded = Recording::load(recording->url);
    ASSERT_EQ(loaded->events, (std::vector<Event>{Event::noteOn(0.0, 60, 0), Event::noteOff(1.5, 60)}));
    // 0.9 is written as trunc(0.9 × 127) = 114 steps, so it loads as 114/127; the equality above
    // left velocity out.
    EXPECT_DOUBLE_EQ(loaded->events[0].velocity, 114.0 / 127.0);
    EXPECT_EQ(loaded->url, recording->url);
    // A loaded take has no recording start time.
    EXPECT_FALSE(loaded->recordingStartTime);
    const auto modified = fs::last_write_time(recording->url);
    // A loaded take's date is its file's modification time, at the precision of Recording::Date.
    EXPECT_EQ(loaded->date, std::chrono::time_point_cast<Recording::Date::duration>(
                                std::chrono::file_clock::to_sys(modified)));
}

TEST_F(RecordingTest, RoundTripKeepsEveryNoteWithinOneAudioFrame) {
    // Times on the file's grid (1/960 s), notes overlapping each other, velocities 0-1 (a
    // note of velocity 0 is kept at the softest velocity a file can hold).
    std::vector<Event> events;
    for (int i = 0; i < 200; ++i) {
        // Starts come every 7 ticks of 1/960 s and notes are 1 to 300 ticks long, so many overlap;
        // keys run from 21 to 108 and velocities from 0 to 127/127.
        const double start = i * 7 / 960.0;
        events.push_back(Event::noteOn(start, 21 + i % 88, (i % 128) / 127.0));
        events.push_back(Event::noteOff(start + (1 + i % 300) / 960.0, 21 + i % 88));
    }
    Recording::sortEvents(events);
    auto recording = take(events);
    ASSERT_TRUE(recording->save());
    const auto loaded = Recording::load(recording->url)->events;

    ASSERT_EQ(loaded.size(), events.size());
    const double frame = 1.000001 / audio::AudioSettings::sampleRate(); // and a rounding error
    for (const auto& event : loaded) {
        // Each loaded event is looked for among all the originals, since the order at shared times
        // is not compared here.
        const bool found = std::any_of(events.begin(), events.end(), [&](const Event& original) {
            return original.kind == event.kind && original.note == event.note &&
                   std::abs(original.timestamp - event.timestamp) <= frame &&
                   (event.kind != Event::Kind::noteOn ||
                    event.velocity == std::max(1.0, std::trunc(original.velocity * 127)) / 127);
        });
        EXPECT_TRUE(found) << event.timestamp << " " << event.note;
    }
    // Only the times must come back in order.
    EXPECT_TRUE(std::is_sorted(loaded.begin(), loaded.end(),
                               [](const Event& a, const Event& b) { return a.timestamp < b.timestamp; }));
}

TEST_F(RecordingTest, ATakeOfAMillionNotesSavesAndLoadsWhole) {
    // Notes every quarter second, each held half a second: 69 hours, in the order a capture
    // gives them.
    constexpr int noteCount = 1'000'000;
    // Keys step by 7 within 21 to 108, so neighbouring notes are on different keys.
    const auto key = [](int note) { return 21 + note * 7 % 88; };
    std::vector<Event> events;
    events.reserve(2 * noteCount);
    // Two extra passes close the last two notes; each end falls at the start time of the note two
    // later and follows that start, so every note lasts 0.5 s.
    for (int note = 0; note < noteCount + 2; ++note) {
        if (note < noteCount) events.push_back(Event::noteOn(note * 0.25, key(note), 1.0));
        if (note >= 2) events.push_back(Event::noteOff(note * 0.25, key(note - 2)));
    }
    auto recording = take(events);
    ASSERT_TRUE(recording->save());
    EXPECT_GT(fs::file_size(recording->url), std::size_t{4} << 20); // more than the reader once read
    const auto loaded = Recording::load(recording->url);
    ASSERT_EQ(loaded->events.size(), events.size());
    const double frame = 1.000001 / audio::AudioSettings::sampleRate(); // and a rounding error
    std::size_t different = 0;
    // Events are compared place by place, so the order must survive as well as the times.
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event &was = events[i], &is = loaded->events[i];
        different +=
            is.kind != was.kind || is.note != was.note || std::abs(is.timestamp - was.timestamp) > frame;
    }
    EXPECT_EQ(different, 0u);
}

TEST_F(RecordingTest, SavingPairsEachEndWithTheLatestStartOfItsNote) {
    struct Case {
        const char* what;
        std::vector<Event> events, loaded;
    };
    // Ends pair with the latest start of their key, and unpaired starts and ends are dropped; a
    // start a hair after an end lands on the same 1/960 s tick, 1.0, and loads after that end.
    const Case cases[] = {
        {"a second start replaces the first",
         {Event::noteOn(1.0, 62, 1), Event::noteOn(2.0, 62, 1), Event::noteOff(3.0, 62)},
         {Event::noteOn(2.0, 62, 1), Event::noteOff(3.0, 62)}},
        {"an end without a start and a start without an end write nothing",
         {Event::noteOff(0.5, 60), Event::noteOn(1.0, 61, 1), Event::noteOn(1.0, 62, 1),
          Event::noteOff(2.0, 62)},
         {Event::noteOn(1.0, 62, 1), Event::noteOff(2.0, 62)}},
        {"a re-struck note saves as two touching notes, loaded without cutting the second",
         {Event::noteOn(0, 60, 1), Event::noteOff(1.0, 60), Event::noteOn(1.0000005, 60, 1),
          Event::noteOff(2.0, 60)},
         {Event::noteOn(0, 60, 1), Event::noteOff(1.0, 60), Event::noteOn(1.0, 60, 1),
          Event::noteOff(2.0, 60)}},
    };
    for (const Case& c : cases) {
        auto recording = take(c.events);
        ASSERT_TRUE(recording->save()) << c.what;
        EXPECT_EQ(Recording::load(recording->url)->events, c.loaded) << c.what;
        // Removes the file so that cases do not see each other's files.
        recording->deleteFile();
    }
}

TEST_F(RecordingTest, SavingNeverDestroysAFileItDidNotWrite) {
    auto recording = take({Event::noteOn(0, 60, 1), Event::noteOff(1, 60)});
    // A file appears under the take's planned name before its first save.
    std::ofstream(documentsFile("Recording 1.mid")) << "appeared after the take was named";
    ASSERT_TRUE(recording->save());
    // The save moves on to the next free name and leaves the other file as it was.
    EXPECT_EQ(recording->name(), "Recording 2");
    EXPECT_EQ(readBytes(documentsFile("Recording 1.mid")), "appeared after the take was named");

    // Its own file it replaces, under the same name, leaving nothing else behind.
    recording->events.push_back(Event::noteOn(2, 64, 1));
    recording->events.push_back(Event::noteOff(3, 64));
    ASSERT_TRUE(recording->save());
    EXPECT_EQ(recording->name(), "Recording 2");
    EXPECT_EQ(Recording::load(recording->url)->events.size(), 4u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(documents()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the two files are in the folder, so the save left nothing else behind.
    EXPECT_EQ(names, (std::vector<std::string>{"Recording 1.mid", "Recording 2.mid"}));

    // A take without events reports success but writes no file.
    auto empty = take({});
    EXPECT_TRUE(empty->save());
    EXPECT_FALSE(fs::exists(empty->url));
    EXPECT_TRUE(alerts.empty());
}

TEST_F(RecordingTest, TakesWithTheLongestNamesSave) {
    for (const char letter : {'x', '9'}) { // the second time the number cannot grow in place
        // Two takes get the same long name, so the second must get another name that still fits
        // within maximumTakeNameBytes.
        for (int copy = 0; copy < 2; ++copy) {
            auto recording = take({Event::noteOn(0, 60, 1), Event::noteOff(1, 60)});
            recording->setName(std::string(maximumTakeNameBytes, letter));
            EXPECT_LE(recording->name().size(), maximumTakeNameBytes);
            ASSERT_TRUE(recording->save()) << letter << copy;
            EXPECT_EQ(Recording::load(recording->url)->events.size(), 2u);
        }
    }
    EXPECT_TRUE(alerts.empty());
}

TEST_F(RecordingTest, LoadingReadsTheFirstTrackAtTheFirstTempo) {
    // 60 BPM then 240 from beat 8: only the first tempo counts. Channel 9 notes of the first
    // track load; the second track's do not.
    const auto path = documentsFile("drums.mid");
    // The first track holds channel 9 notes at beats 0 and 10, the second one note of 60. At 60
    // BPM a beat is a second, so the note at beat 10 loads at 10 s; under the later 240 BPM it
    // would fall at 8.5 s.
    std::ofstream(path, std::ios::binary)
        << fileOf({{{0, 9, 36, 127, 1.0f}, {10, 9, 38, 64, 0.5f}}, {{0, 0, 60, 100, 1.0f}}}, {60, 240});
    EXPECT_EQ(Recording::load(path)->events,
              (std::vector<Event>{Event::noteOn(0, 36, 1), Event::noteOff(1.0, 36),
                                  Event::noteOn(10.0, 38, 1), Event::noteOff(10.5, 38)}));

    const auto notMidi = documentsFile("notes.mid");
    std::ofstream(notMidi) << "not a MIDI file";
    // Text that is not MIDI loads as a take without events, named from its file without the
    // extension.
    EXPECT_TRUE(Recording::load(notMidi)->events.empty());
    EXPECT_EQ(Recording::load(notMidi)->name(), "notes");
    const auto tempoOnly = documentsFile("tempo.mid");
    // A file holding only a tempo has no notes to load.
    std::ofstream(tempoOnly, std::ios::binary) << fileOf({}, {90});
    EXPECT_TRUE(Recording::load(tempoOnly)->events.empty());

    const auto before = std::chrono::system_clock::now();
    // A missing file gives an empty take dated no earlier than the load.
    const auto missing = Recording::load(documentsFile("gone.mid"));
    EXPECT_TRUE(missing->events.empty());
    EXPECT_GE(missing->date, before);
}
