/*
 * Gathers process-wide helpers: one serial queue, delayed work on a queue, the Documents path
 * looked up once behind a mutex, a mutex-guarded cache of compiled regular expressions, and
 * readers that pull an integer out of a name. trailingNumber and deviceGeneration both finish in
 * parseInteger, which accepts only a whole signed base-10 text that fits in 64 bits.
 */
#include "Support/SystemUtils.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

#include "foundation/Device.h"
#include "foundation/Directories.h"

namespace tessaly {

namespace {

// Guards keptDocumentsPath, which stays empty until the first documentsPath call and is emptied
// again by resetDocumentsPath.
std::mutex documentsMutex;
std::optional<std::string> keptDocumentsPath;

// A whole text as a base-10 integer with an optional sign; none for anything else or overflow.
std::optional<std::int64_t> parseInteger(const std::string& text) {
    // strtoll would skip leading blanks, so they are refused here: " 5" gives none, as does an
    // empty text.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    // ERANGE means the value overflowed; end at the start means no digits were read; any byte left
    // after the number rejects the whole text, so "14a" gives none.
    if (errno == ERANGE || end == text.c_str() || *end != '\0') return std::nullopt;
    return value;
}

// libstdc++ matches by recursion per character unless asked for its breadth-first matcher, and
// a long enough text would then overflow the stack.
#ifdef __GLIBCXX__
constexpr auto regexFlags = std::regex::ECMAScript | std::regex_constants::__polynomial;
#else
constexpr auto regexFlags = std::regex::ECMAScript;
#endif

// Each search restarts at the erase position rather than past it, so text that slides into that
// position after an erase is checked too.
void removeAll(std::string& text, std::string_view word) {
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at))
        text.erase(at, word.size());
}

} // namespace

foundation::DispatchQueue& serialQueue() {
    // Built on the first call and never deleted, so the queue stays usable while static objects
    // are destroyed at exit.
    static foundation::DispatchQueue* queue = new foundation::DispatchQueue("com.vondrel.piano.queue.serial");
    return *queue;
}

void delay(double seconds, foundation::DispatchQueue& queue, std::function<void()> work) {
    queue.asyncAfter(seconds, std::move(work));
}

std::string documentsPath() {
    // The lock makes the first lookup happen once even with concurrent callers; each call returns
    // its own copy of the kept path.
    std::lock_guard lock(documentsMutex);
    if (!keptDocumentsPath) keptDocumentsPath = foundation::documentsDirectory();
    return *keptDocumentsPath;
}

void resetDocumentsPath() {
    std::lock_guard lock(documentsMutex);
    keptDocumentsPath.reset();
}

std::shared_ptr<const std::regex> cachedRegularExpression(const std::string& pattern) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const std::regex>> cache;
    std::lock_guard lock(mutex);
    // A hit hands every caller the same compiled object; entries are never evicted, so the cache
    // grows by one for each distinct pattern that compiles.
    if (auto it = cache.find(pattern); it != cache.end()) return it->second;
    try {
        auto compiled = std::make_shared<const std::regex>(pattern, regexFlags);
        cache.emplace(pattern, compiled);
        return compiled;
    } catch (const std::regex_error&) {
        // A failed pattern is not stored, so every later call with it compiles and fails again.
        return nullptr;
    }
}

std::vector<std::string> captureGroups(const std::smatch& match) {
    std::vector<std::string> groups;
    // Unmatched groups become empty texts rather than being skipped, so index i always holds group
    // i.
    for (const auto& group : match)
        groups.push_back(group.matched ? std::string(group.first, group.second) : "");
    return groups;
}

std::optional<std::int64_t> trailingNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // The lazy prefix leaves the whole final digit run to the group: in "Take 007" the prefix
    // takes "Take " and the group "007", which parseInteger reads as 7.
    auto pattern = cachedRegularExpression(R"(.*?(\d+)$)");
    std::string digits;
    std::smatch match;
    if (pattern && std::regex_search(text, match, *pattern)) {
        auto groups = captureGroups(match);
        if (groups.size() >= 2) digits = groups[1];
    }
    // digits stays empty when nothing matched, and parseInteger turns that into none.
    return parseInteger(digits);
}

int deviceGeneration() {
    return deviceGeneration(foundation::Device::machineIdentifier());
}

int deviceGeneration(std::string_view machineIdentifier) {
    std::string first;
    // Takes the first non-empty comma-separated segment, skipping empty ones, so ",iPad8,1" gives
    // "iPad8"; the bound reaches one past the end so a text with no comma yields itself.
    for (size_t start = 0; start <= machineIdentifier.size();) {
        auto comma = machineIdentifier.find(',', start);
        if (comma == std::string_view::npos) comma = machineIdentifier.size();
        if (comma > start) {
            first = std::string(machineIdentifier.substr(start, comma - start));
            break;
        }
        start = comma + 1;
    }
    if (first.empty()) return 10;
    // Strips family words wherever they appear: "iPhone14" becomes "14", while a leftover such as
    // "x14" then fails to parse.
    for (std::string_view word : {"iPhone", "iPad", "iPod", "Watch"})
        removeAll(first, word);
    auto number = parseInteger(first);
    // A number outside int falls back to 10, the same as an empty or unparsable identifier.
    if (!number || *number < INT32_MIN || *number > INT32_MAX) return 10;
    return static_cast<int>(*number);
}

} // namespace tessaly
