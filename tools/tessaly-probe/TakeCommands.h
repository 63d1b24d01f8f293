#pragma once

#include <string>
#include <vector>

// take-save --events SCRIPT --out NAME: plays the note script's lines through the sampler front
// (no instrument) while a take records them, as the keyboard would, names the take NAME and
// saves it in the Documents folder; prints the file's path.
int takeSaveCommand(const std::vector<std::string>& arguments);

// take-load FILE: loads a MIDI file as a take and prints its name, duration and events.
int takeLoadCommand(const std::vector<std::string>& arguments);

// take-play FILE --instrument PATH --out FILE.wav: plays a take through the sampler front into
// the offline output, on the main queue and a manual clock, printing what happens when, and
// writes the sound as a WAV file: at most its first 300 s, with a line where the sound ends
// when the take (and its release tail) lasts longer.
int takePlayCommand(const std::vector<std::string>& arguments);
