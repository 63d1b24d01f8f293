#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tessaly {

// Extensions of sample files, compared exactly (upper-case extensions do not count).
inline const std::array<std::string, 14> audioExtensions = {
    "wav", "caf", "aac", "adts", "ac3", "aif", "aiff", "aifc", "mp3", "mp4", "m4a", "snd", "au", "sd2"};

// Full paths of the folder's direct entries that have an audio extension, in listing order,
// or nearest to note 60 first when `sorted` (stable; a name without a note counts as note 0).
std::vector<std::string> audioFiles(const std::string& folder, bool sorted);

// The MIDI note a sample file name (without extension) stands for: a whole decimal integer as
// it is, else a note name anywhere in the text (C3 is 60). No range check.
std::optional<int> noteNumber(const std::string& fileName);

// The first note name in the text: letter (c d e f g a b h), accidental (# or b) before or
// after the octave, octave from -9 to 99.
std::optional<int> parseNoteName(const std::string& text);

} // namespace tessaly
