#include "foundation/FileURL.h"

#include <cctype>

namespace foundation {

namespace {

const std::string fileScheme = "file://";
const std::string localHost = "localhost";

// Returns the value of one hex digit in either case, and -1 for anything else, so the caller
// rejects bad escapes by sign.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // An escape needs two characters after the '%'. For "a%2" (size 3, '%' at 1), 1 + 2 >= 3,
        // so the whole text is rejected.
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        // A decoded NUL would cut the path short somewhere further down.
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        // For example, "%41" gives 4 * 16 + 1 = 65.
        out += char(high * 16 + low);
        i += 2;
    }
    return out;
}

// Text counts as a URI only if it has a letter first, then only letters, digits, '+', '-' or '.',
// up to a colon followed by "//"; so "C:\x" and "a:b" are taken as plain paths.
bool hasScheme(const std::string& text) {
    auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (size_t i = 1; i < colon; ++i) {
        char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return text.compare(colon, 3, "://") == 0;
}

} // namespace

std::optional<std::string> pathFromFileURL(const std::string& text) {
    // Text that is not a URI comes back unchanged, with no decoding; only empty text gives none.
    if (!hasScheme(text)) return text.empty() ? std::nullopt : std::optional(text);
    if (text.compare(0, fileScheme.size(), fileScheme) != 0) return std::nullopt;
    std::string rest = text.substr(fileScheme.size());
    if (rest.compare(0, localHost.size(), localHost) == 0) rest.erase(0, localHost.size());
    if (rest.empty() || rest[0] != '/') return std::nullopt;
    return percentDecoded(rest);
}

} // namespace foundation
