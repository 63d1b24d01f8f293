// Take files against independent MIDI tools: mido (through Debian's python3) and midicsv read
// what we write; files mido writes load into takes.

#include "RecordingFixture.h"
#include "tests/TestSupport/ProcessRun.h"

using namespace tessaly;
using Event = RecordingEvent;

namespace {

// A python script run with mido; the path to work on is its first argument.
std::string runMido(const std::string& folder, const std::string& script, const std::string& path) {
    // The script always goes to the same name in the given folder, so each call overwrites the
    // previous one.
    const std::string scriptPath = folder + "/script.py";
    // Every script starts with the imports of sys and mido, so a caller gives only the body and
    // reads its path from sys.argv[1].
    std::ofstream(scriptPath) << "import sys, mido\n" << script;
    // Errors are merged into the output, so a Python traceback shows up in the returned text, and
    // a script that prints nothing and raises nothing returns an empty string.
    return process_run::run({"/usr/bin/python3", scriptPath, path}, {.mergeErrors = true}).output;
}

// Prints the file's type, ticks per beat and track count, then each message as track index,
// absolute tick (delta times summed into now), type and its other fields sorted by name.
const char* listMessages = R"(
f = mido.MidiFile(sys.argv[1])
print('type', f.type, 'ticks', f.ticks_per_beat, 'tracks', len(f.tracks))
for i, track in enumerate(f.tracks):
    now = 0
    for m in track:
        now += m.time
        fields = ' '.join('%s=%s' % (k, v) for k, v in sorted(m.dict().items()) if k not in ('time', 'type'))
        print(i, now, m.type, fields)
)";

} // namespace

TEST_F(RecordingTest, MidoReadsOurTakeFile) {
    auto recording = take({Event::noteOn(0.0, 60, 0.9), Event::noteOn(0.5, 64, 1.0), Event::noteOff(1.5, 60),
                           Event::noteOff(1.5, 64)});
    ASSERT_TRUE(recording->save());
    // At 480 ticks per beat and 500000 microseconds per beat, one second is 960 ticks, so 0.5 s
    // gives tick 480 and 1.5 s gives tick 1440. Velocity 0.9 becomes 114 (0.9 × 127 = 114.3) and
    // 1.0 becomes 127. The tempo track also ends at the take's last tick.
    EXPECT_EQ(runMido(home, listMessages, recording->url), "type 1 ticks 480 tracks 2\n"
                                                           "0 0 set_tempo tempo=500000\n"
                                                           "0 1440 end_of_track \n"
                                                           "1 0 track_name name=Unnamed\n"
                                                           "1 0 note_on channel=0 note=60 velocity=114\n"
                                                           "1 480 note_on channel=0 note=64 velocity=127\n"
                                                           "1 1440 note_off channel=0 note=60 velocity=0\n"
                                                           "1 1440 note_off channel=0 note=64 velocity=0\n"
                                                           "1 1440 end_of_track \n");
}

TEST_F(RecordingTest, MidicsvReadsOurTakeFile) {
    auto recording = take({Event::noteOn(0.0, 60, 0.9), Event::noteOff(1.5, 60)});
    ASSERT_TRUE(recording->save());
    // midicsv numbers tracks from 1, and its header reads format 1, two tracks, 480 ticks per
    // beat; the same timing and velocity rules give tick 1440 and velocity 114.
    EXPECT_EQ(process_run::run({"midicsv", recording->url}).output, "0, 0, Header, 1, 2, 480\n"
                                                                    "1, 0, Start_track\n"
                                                                    "1, 0, Tempo, 500000\n"
                                                                    "1, 1440, End_track\n"
                                                                    "2, 0, Start_track\n"
                                                                    "2, 0, Title_t, \"Unnamed\"\n"
                                                                    "2, 0, Note_on_c, 0, 60, 114\n"
                                                                    "2, 1440, Note_off_c, 0, 60, 0\n"
                                                                    "2, 1440, End_track\n"
                                                                    "0, 0, End_of_file\n");
}

TEST_F(RecordingTest, FormatZeroFileWithRunningStatusFromMidoLoads) {
    // 60 BPM, 96 ticks per beat; notes on channels 0 and 9, each ended by a note-on of
    // velocity 0, all on one status byte.
    const std::string path = documentsFile("mido0.mid");
    const std::string output = runMido(home, R"(
f = mido.MidiFile(type=0, ticks_per_beat=96)
t = mido.MidiTrack()
f.tracks.append(t)
t.append(mido.MetaMessage('set_tempo', tempo=1000000, time=0))
t.append(mido.Message('note_on', channel=0, note=60, velocity=127, time=0))
t.append(mido.Message('note_on', channel=0, note=64, velocity=64, time=48))
t.append(mido.Message('note_on', channel=0, note=60, velocity=0, time=48))
t.append(mido.Message('note_on', channel=0, note=64, velocity=0, time=96))
t.append(mido.Message('note_on', channel=9, note=36, velocity=100, time=0))
t.append(mido.Message('note_on', channel=9, note=36, velocity=0, time=24))
f.save(sys.argv[1])
)",
                                       path);
    ASSERT_EQ(output, "");
    const std::string bytes = readBytes(path);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\x90'), 1); // running status carries the rest
    // At 96 ticks per beat and one second per beat, tick 48 is 0.5 s, 96 is 1.0 s, 192 is 2.0 s
    // and 216 is 2.25 s. Each note-on of velocity 0 loads as a noteOff. The velocity of 64 is
    // checked on its own below.
    EXPECT_EQ(
        Recording::load(path)->events,
        (std::vector<Event>{Event::noteOn(0, 60, 1), Event::noteOn(0.5, 64, 0), Event::noteOff(1.0, 60),
                            Event::noteOn(2.0, 36, 0), Event::noteOff(2.0, 64), Event::noteOff(2.25, 36)}));
    // A velocity of 64 out of 127 loads as 64/127, about 0.504.
    EXPECT_DOUBLE_EQ(Recording::load(path)->events[1].velocity, 64.0 / 127);
}

TEST_F(RecordingTest, FormatOneFileWithTempoChangesFromMidoLoadsItsFirstTrack) {
    const std::string path = documentsFile("mido1.mid");
    // Track 0 holds only tempo, track 1 the drum notes, and track 2 a note that does not appear in
    // the loaded take.
    const std::string output = runMido(home, R"(
f = mido.MidiFile(type=1, ticks_per_beat=480)
conductor = mido.MidiTrack()
conductor.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
conductor.append(mido.MetaMessage('set_tempo', tempo=250000, time=3840))
first = mido.MidiTrack()
first.append(mido.MetaMessage('track_name', name='Drums', time=0))
first.append(mido.Message('note_on', channel=9, note=38, velocity=90, time=480))
first.append(mido.Message('note_off', channel=9, note=38, velocity=40, time=240))
first.append(mido.Message('note_on', channel=9, note=38, velocity=80, time=0))
first.append(mido.Message('note_off', channel=9, note=38, velocity=0, time=4800))
second = mido.MidiTrack()
second.append(mido.Message('note_on', channel=0, note=72, velocity=90, time=0))
second.append(mido.Message('note_off', channel=0, note=72, velocity=0, time=480))
f.tracks.extend([conductor, first, second])
f.save(sys.argv[1])
)",
                                       path);
    // Ticks are read at 480 per beat and 120 BPM, so tick 480 is 0.5 s, 720 is 0.75 s and 5520 is
    // 5.75 s. Had the second tempo been applied at tick 3840 (4 s), the last note-off would fall
    // at 4.875 s. The note-off velocity of 40 leaves no trace in the events.
    ASSERT_EQ(output, "");
    // 120 BPM throughout (the later tempo is not applied); the re-struck 38 keeps sounding.
    EXPECT_EQ(Recording::load(path)->events,
              (std::vector<Event>{Event::noteOn(0.5, 38, 0), Event::noteOff(0.75, 38),
                                  Event::noteOn(0.75, 38, 0), Event::noteOff(5.75, 38)}));
}
