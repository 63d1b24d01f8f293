#pragma once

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

// None for anything that is not a whole, well-formed file. Tempo events of every track go to
// the tempo track; so does the rest of a format 1 file's first track when it holds no notes.
// Controller, program, pressure, pitch-bend and system-exclusive events are skipped.
std::optional<File> read(std::string_view bytes);

} // namespace sequencing::smf
