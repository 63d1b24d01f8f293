#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sequencing/MusicTrack.h"

// Our Standard MIDI File codec. Writes format 1: the tempo track first, one chunk per track,
// every status byte written out, note ends as note-offs, End-of-Track always last. Reads
// formats 0, 1 and 2 with running status; a note-on of velocity 0 ends a note; the ends of
// notes pair with their starts first-in-first-out per channel and key. Every length is
// checked against the data, so any input gives a file or none, never more.
namespace sequencing::smf {

struct File {
    std::shared_ptr<MusicTrack> tempoTrack;
    std::vector<std::shared_ptr<MusicTrack>> tracks;
};

// Resolution in ticks per quarter note, 1-32767.
std::string write(const MusicTrack& tempoTrack, const std::vector<std::shared_ptr<MusicTrack>>& tracks,
                  int resolution);

// None for anything that is not a well-formed file. Tempo events of every track go to the
// tempo track; so does the rest of a format 1 file's first track when it holds no notes.
// Controller, program, pressure, pitch-bend and system-exclusive events are skipped.
// Tracks after the first `trackLimit` are checked and give their tempo events, but their other
// events are not kept: the cost of a read follows what it keeps.
// What damaged files often show is read as far as it goes: a header that counts more tracks
// than the file holds (the tracks there are read), bytes after the last track, a last track
// whose length runs past the end of the data (its whole events are read) and chunks of other
// kinds (skipped). Nothing else is forgiven.
std::optional<File> read(std::string_view bytes, std::size_t trackLimit);

} // namespace sequencing::smf
