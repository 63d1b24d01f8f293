/*
 * Parses a note script into timed lines. Any line not starting with a number is skipped, a
 * malformed line or a negative time rejects the whole file, and the result is sorted by time, with
 * lines of one time kept in file order.
 */
#include "NoteScript.h"

#include <algorithm>
#include <fstream>
#include <sstream>

std::optional<std::vector<ScriptLine>> readNoteScript(const std::string& path, bool allowSettings) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::vector<ScriptLine> lines;
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream words(text);
        ScriptLine line;
        std::string kind;
        if (!(words >> line.seconds)) continue; // blank line
        if (!(words >> kind) || line.seconds < 0) return std::nullopt;
        // Without allowSettings, a "set" line falls to the note branch and fails there as an
        // unknown kind.
        if (kind == "set" && allowSettings) {
            std::string name;
            if (!(words >> name >> line.value)) return std::nullopt;
            line.setting = name;
        } else {
            if (!(words >> line.note) || (kind != "on" && kind != "off")) return std::nullopt;
            line.on = kind == "on";
            if (line.on && !(words >> line.velocity)) return std::nullopt;
        }
        lines.push_back(line);
    }
    std::stable_sort(lines.begin(), lines.end(), [](auto& a, auto& b) { return a.seconds < b.seconds; });
    return lines;
}
