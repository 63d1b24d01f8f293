// Damaged files that a careful reader still reads: each is read as far as it goes and gives the
// notes that mido (an independent reader, run with clip=False) finds in the same file repaired.
// Mido itself refuses most of them as they are.

#include "sequencing/MusicSequence.h"

#include "SmfTestFiles.h"
#include "tests/TestSupport/ProcessRun.h"
#include "tests/TestSupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace sequencing;
using namespace smf_test_files;

namespace {

constexpr int division = 96;

// One line per note of every track that has notes: "track start channel key velocity end",
// times in ticks; the tracks without notes are not counted.
std::string ourNotes(const std::string& file) {
    MusicSequence sequence;
    if (!sequence.loadMIDIData(file)) return "refused\n";
    std::ostringstream out;
    int noteTrack = 0;
    for (std::size_t t = 0; t < sequence.trackCount(); ++t) {
        bool any = false;
        for (const auto& event : sequence.track(t)->events()) {
            const auto* note = std::get_if<MIDINoteMessage>(&event.data);
            if (!note) continue;
            any = true;
            out << noteTrack << ' ' << std::lround(event.time * division) << ' ' << int(note->channel) << ' '
                << int(note->note) << ' ' << int(note->velocity) << ' '
                << std::lround((event.time + note->duration) * division) << '\n';
        }
        noteTrack += any;
    }
    return out.str();
}

// The same from mido, which pairs note ends with their starts first in first out per channel
// and key; a note never ended lasts to the end of its track.
const char* midoNotes = R"(
import sys, mido
for path in sys.argv[1:]:
    f = mido.MidiFile(path, clip=False)
    lines = []
    track_index = 0
    for track in f.tracks:
        now, open_notes, notes = 0, {}, []
        for m in track:
            now += m.time
            if m.type == 'note_on' and m.velocity > 0:
                notes.append([now, m.channel, m.note, m.velocity, None])
                open_notes.setdefault((m.channel, m.note), []).append(notes[-1])
            elif m.type in ('note_on', 'note_off'):
                waiting = open_notes.get((m.channel, m.note))
                if waiting:
                    waiting.pop(0)[4] = now
        for n in notes:
            if n[4] is None:
                n[4] = now
            lines.append('%d %d %d %d %d %d' % tuple([track_index] + n))
        track_index += 1 if notes else 0
    for line in lines:
        print(line)
    print('--')
)";

const std::string tempo = bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
// Two notes, the second on channel 9 and ended by a note-on of velocity 0 with running status.
const std::string notes =
    bytes({0x00, 0x90, 60, 100, 0x30, 0x99, 36, 90, 0x30, 0x80, 60, 0, 0x10, 0x99, 36, 0});
// A note that the damage leaves without its end, which is then the end of its track: a
// controller comes after it.
const std::string unended = bytes({0x08, 0x91, 64, 70, 0x20, 0xB1, 7, 100});

std::string cutOffTrack(const std::string& body) {
    return "MTrk" + bigEndian(std::uint32_t(body.size() + 1000), 4) + body;
}

} // namespace

TEST(SmfQuirksTest, DamagedFilesGiveTheNotesMidoReadsInThemRepaired) {
    struct Case {
        const char* what;
        std::string damaged, repaired;
    };
    const Case cases[] = {
        {"the header counts more tracks than the file holds",
         header(1, 4, division) + track(tempo + endOfTrack) + track(notes + endOfTrack),
         header(1, 2, division) + track(tempo + endOfTrack) + track(notes + endOfTrack)},
        {"bytes after the last track",
         header(0, 1, division) + track(notes + endOfTrack) + std::string("\0\x01 junk", 7),
         header(0, 1, division) + track(notes + endOfTrack)},
        {"fewer bytes than a chunk header where a counted track should be",
         header(1, 3, division) + track(notes + endOfTrack) + "MTr",
         header(1, 1, division) + track(notes + endOfTrack)},
        {"the last track runs past the end, cut within a note",
         header(0, 1, division) + cutOffTrack(notes + unended + bytes({0x10, 0x81})),
         header(0, 1, division) + track(notes + unended + endOfTrack)},
        {"the last track runs past the end, cut within a meta event",
         header(1, 2, division) + track(tempo + endOfTrack) +
             cutOffTrack(notes + unended + bytes({0x05, 0xFF, 0x01, 0x7F}) + "some te"),
         header(1, 2, division) + track(tempo + endOfTrack) + track(notes + unended + endOfTrack)},
        {"the last track runs past the end with no event cut",
         header(0, 1, division) + cutOffTrack(notes + unended),
         header(0, 1, division) + track(notes + unended + endOfTrack)},
        {"an unknown chunk between tracks",
         header(2, 2, division) + track(notes + endOfTrack) + chunk("XFIL", "abc") +
             track(unended + endOfTrack),
         header(2, 2, division) + track(notes + endOfTrack) + track(unended + endOfTrack)},
        {"all of it at once",
         header(1, 6, division) + track(tempo + endOfTrack) + chunk("XTRA", std::string(20, '\xFF')) +
             track(notes + endOfTrack) + cutOffTrack(unended + notes + bytes({0x00})),
         header(1, 3, division) + track(tempo + endOfTrack) + track(notes + endOfTrack) +
             track(unended + notes + endOfTrack)},
    };
    TemporaryDirectory root;
    std::vector<std::string> arguments{"/usr/bin/python3", root.write("notes.py", midoNotes)};
    std::string ours;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        arguments.push_back(root.write("repaired" + std::to_string(i) + ".mid", cases[i].repaired));
        ours += ourNotes(cases[i].damaged) + "--\n";
        EXPECT_EQ(ourNotes(cases[i].damaged), ourNotes(cases[i].repaired)) << cases[i].what;
        EXPECT_NE(ourNotes(cases[i].damaged), "") << cases[i].what;
    }
    const auto mido = process_run::run(arguments, {.mergeErrors = true});
    ASSERT_EQ(mido.status, 0) << mido.output;
    EXPECT_EQ(ours, mido.output);
}
