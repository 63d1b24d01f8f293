#pragma once

#include <optional>
#include <string>
#include <vector>

// One line of a note script: "SECONDS on NOTE VELOCITY" (velocity 0-1), "SECONDS off NOTE",
// or, where settings are allowed, "SECONDS set NAME VALUE".
struct ScriptLine {
    double seconds = 0;
    bool on = false;
    int note = 0;
    double velocity = 0;
    // A setting to change at this time instead of a note.
    std::optional<std::string> setting;
    double value = 0;
};

// The lines in time order; none when the file cannot be read or a line is malformed.
std::optional<std::vector<ScriptLine>> readNoteScript(const std::string& path, bool allowSettings);
