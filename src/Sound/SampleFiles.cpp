/*
 * Lists a folder's sample files and turns sample file names into MIDI note numbers. A name that is
 * a whole integer is taken as the note itself; otherwise the first note name in it is parsed.
 * Sorting puts files by their note's distance from note 60.
 */
#include "Sound/SampleFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <regex>

#include "Sound/FileUtils.h"
#include "Support/SystemUtils.h"
#include "foundation/Path.h"

namespace tessaly {

namespace {

// Groups: 1 the letter, 2 an accidental before the octave, 3 the octave as one or two minus signs
// or digits, 4 an accidental after it.
constexpr const char* noteNamePattern = R"(([cdefgabhCDEFGABH]{1})([#b]{0,1})([-\d]{1,2})([#b]{0,1}))";

// A whole text as a decimal integer with an optional sign; none when it is anything else or
// does not fit an int.
std::optional<int> wholeInteger(const std::string& text) {
    // A leading sign is skipped for the digit check; the text with its sign still goes to strtol.
    size_t digitsFrom = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    // Empty text and a lone "+" or "-" hold no digits and give none.
    if (digitsFrom == text.size()) return std::nullopt;
    for (size_t i = digitsFrom; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    // Cleared so an ERANGE left by an earlier call is not read as this one's overflow.
    errno = 0;
    long value = std::strtol(text.c_str(), nullptr, 10);
    // long may be wider than int, so the int bounds are checked as well.
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int>(value);
}

int letterValue(char letter) {
    switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'c':
        return 0;
    case 'd':
        return 2;
    case 'e':
        return 4;
    case 'f':
        return 5;
    case 'g':
        return 7;
    case 'a':
        return 9;
    default:
        // Both b and h give 11, and so does any other letter that reaches here.
        return 11; // b and h
    }
}

int accidentalValue(const std::string& accidental) {
    if (accidental == "#") return 1;
    if (accidental == "b") return -1;
    return 0;
}

} // namespace

std::vector<std::string> audioFiles(const std::string& folder, bool sorted) {
    std::vector<std::string> result;
    for (auto& path : FileUtils::contentsOfDirectory(folder)) {
        auto extension = foundation::path::pathExtension(path);
        if (std::find(audioExtensions.begin(), audioExtensions.end(), extension) != audioExtensions.end())
            result.push_back(std::move(path));
    }
    if (!sorted) return result;
    std::vector<std::pair<long long, std::string>> byDistance;
    for (auto& path : result) {
        std::string name = foundation::path::deletingPathExtension(foundation::path::lastPathComponent(path));
        // A name with no note counts as note 0, so it lands at distance 60.
        long long note = noteNumber(name).value_or(0);
        // Absolute distance from 60: note 57 gives 3 and note 64 gives 4, so 57 comes first; equal
        // distances keep listing order through the stable sort.
        byDistance.emplace_back(note > 60 ? note - 60 : 60 - note, std::move(path));
    }
    std::stable_sort(byDistance.begin(), byDistance.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    result.clear();
    for (auto& entry : byDistance)
        result.push_back(std::move(entry.second));
    return result;
}

std::optional<int> noteNumber(const std::string& fileName) {
    // A whole number wins over a note name, so "60" is note 60.
    if (auto number = wholeInteger(fileName)) return number;
    return parseNoteName(fileName);
}

std::optional<int> parseNoteName(const std::string& text) {
    auto pattern = cachedRegularExpression(noteNamePattern);
    if (!pattern) return std::nullopt;
    std::smatch match;
    if (!std::regex_search(text, match, *pattern)) return std::nullopt;
    auto groups = captureGroups(match);
    // A full match has five groups: the whole match and the four parts.
    if (groups.size() < 5) return std::nullopt;
    // An octave group such as "--" or "5-" is not a whole integer and gives none.
    auto octave = wholeInteger(groups[3]);
    if (!octave) return std::nullopt;
    // An accidental before the octave takes precedence over one after it.
    const std::string& accidental = groups[2].empty() ? groups[4] : groups[2];
    // Octave plus 2, times 12, plus letter and accidental: "C3" is 5*12 = 60, "Eb4" is 72 + 4 - 1
    // = 75, "A#-1" is 12 + 9 + 1 = 22.
    return (*octave + 2) * 12 + letterValue(groups[1][0]) + accidentalValue(accidental);
}

} // namespace tessaly
