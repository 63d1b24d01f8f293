/*
 * Makes take names usable as file names and finds the next name to try when one is taken. All
 * length limits go through cutToFit, which cuts only between UTF-8 characters. nextTakeName and
 * suffixedTakeName split a name at its trailing digits and join the parts with fitted, which
 * shortens only the part before the number.
 */
#include "Recording/Takes/TakeName.h"

namespace tessaly {

namespace {

constexpr char replacement = '-';

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Drops whole characters from the end until the text fits in `bytes`.
void cutToFit(std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return;
    std::size_t end = bytes;
    // Bytes of the form 10xxxxxx continue a character, so stepping back over them cuts before the
    // character that would be split: "aé" cut to 2 bytes gives "a".
    while (end > 0 && isContinuationByte(text[end]))
        --end;
    text.resize(end);
}

// "9" gives "10", "199" gives "200".
std::string incremented(std::string digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return digits;
        }
        *it = '0';
    }
    return "1" + digits;
}

// Where the run of digits at the end of the name begins; the name's size when there is none.
std::size_t trailingDigits(const std::string& name) {
    std::size_t digits = name.size();
    while (digits > 0 && isDigit(name[digits - 1]))
        --digits;
    return digits;
}

std::string fitted(std::string prefix, const std::string& suffix) {
    // A suffix of 251 bytes or more leaves no room, so the prefix is dropped.
    cutToFit(prefix, suffix.size() < maximumTakeNameBytes ? maximumTakeNameBytes - suffix.size() : 0);
    return prefix + suffix;
}

} // namespace

std::optional<std::string> safeTakeName(const std::string& name) {
    if (name == "." || name == "..") return std::nullopt;
    std::string safe;
    safe.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        const bool c1Control = byte == 0xC2 && i + 1 < name.size() &&
                               static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                               static_cast<unsigned char>(name[i + 1]) <= 0x9F;
        if (c1Control) ++i;
        safe.push_back(byte == '/' || byte < 0x20 || byte == 0x7F || c1Control ? replacement : name[i]);
    }
    cutToFit(safe, maximumTakeNameBytes);
    return safe.empty() ? defaultTakeName : safe;
}

std::string nextTakeName(const std::string& name) {
    const std::size_t digits = trailingDigits(name);
    if (digits == name.size()) return fitted(name, " 2");
    std::size_t significant = digits;
    // Leading zeros are skipped but the last digit is kept: "Take 007" gives "Take 008", and "Take
    // 0" gives "Take 1".
    while (significant + 1 < name.size() && name[significant] == '0')
        ++significant;
    const std::string number = incremented(name.substr(significant));
    // A number that cannot grow within the limit counts as none.
    if (number.size() > maximumTakeNameBytes) return fitted(name, " 2");
    return fitted(name.substr(0, significant), number);
}

std::string suffixedTakeName(const std::string& name, const std::string& suffix) {
    const std::size_t digits = trailingDigits(name);
    // With suffix "copy", "Take 12" gives "Take 1 copy" and "Take" gives "Take copy".
    return fitted(name.substr(0, digits), (digits == name.size() ? " " : "1 ") + suffix);
}

} // namespace tessaly
