/*
 * Keeps preferences as two JSON objects, registered defaults and stored values, and reads stored
 * values first. The constructor loads the file once. Each setter changes stored_ under mutex_ and
 * then writes the whole object out under writeMutex_. It does so either on the calling thread or,
 * for setObjectWritingLater, on a writer thread that starts on first use and is joined by the
 * destructor. Typed getters coerce whatever JSON they find through numberOf and leadingNumber.
 */
#include "foundation/UserDefaults.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "foundation/Directories.h"
#include "foundation/FileManager.h"
#include "foundation/JsonFile.h"
#include "foundation/Log.h"
#include "foundation/Path.h"

namespace foundation {

namespace {

// A settings file is a few hundred bytes; these bounds only keep a damaged one harmless.
constexpr json::Limits settingsFileLimits{1 << 20, 32};
// Once this many names are taken, the damaged file is left where it is.
constexpr int maximumCorruptCopies = 100;

std::mutex standardMutex;
std::unique_ptr<UserDefaults> standardStore;

// Converts without undefined behaviour: NaN gives 0, values at or beyond the int64 range clamp to
// its ends, and others truncate, e.g. -3.9 gives -3.
std::int64_t saturatingInteger(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lowest = static_cast<double>(std::numeric_limits<std::int64_t>::min());
    constexpr double highest = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    if (value <= lowest) return std::numeric_limits<std::int64_t>::min();
    if (value >= highest) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(value); // truncates toward zero
}

// The leading number of a string, after white space; 0 when it starts with none.
double leadingNumber(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    double value = std::strtod(begin, &end);
    // strtod skips leading white space: "12abc" gives 12, "abc" gives 0, and a "nan" string reads
    // as 0.
    if (end == begin || std::isnan(value)) return 0;
    return value;
}

double numberOf(const UserDefaults::Value& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return leadingNumber(value.get<std::string>());
    return 0;
}

} // namespace

// Created on first use under standardMutex; resetStandard destroys it, so a reference kept past
// that call must not be used.
UserDefaults& UserDefaults::standard() {
    std::lock_guard lock(standardMutex);
    if (!standardStore)
        standardStore =
            std::make_unique<UserDefaults>(path::appendingPathComponent(configDirectory(), "defaults.json"));
    return *standardStore;
}

void UserDefaults::resetStandard() {
    std::lock_guard lock(standardMutex);
    standardStore.reset();
}

UserDefaults::UserDefaults(std::string filePath) : filePath_(std::move(filePath)) {
    load();
}

void UserDefaults::load() {
    // No file yet: the store starts empty and nothing is logged.
    if (!files::fileExists(filePath_)) return;
    std::string problem;
    if (auto parsed = json::readFile(filePath_, settingsFileLimits, &problem)) {
        if (parsed->is_object()) {
            stored_ = std::move(*parsed);
            return;
        }
        // Valid JSON that is not an object, an array say, is treated like a damaged file.
        problem = "it does not hold a JSON object";
    }
    if (auto aside = moveAsideAsCorrupt()) {
        log("The settings file " + filePath_ + " could not be read (" + problem + "); it was kept as " +
            *aside + " and the default settings are used.");
    } else {
        // The damaged file is still at filePath_, so save must never overwrite it.
        keepFileUntouched_ = true;
        log("The settings file " + filePath_ + " could not be read (" + problem +
            "); the default settings are used and the file is left as it is.");
    }
}

std::optional<std::string> UserDefaults::moveAsideAsCorrupt() const {
    // Earlier corrupt copies are kept: the first free of .corrupt, .corrupt.2, .corrupt.3, ...
    for (int number = 1; number <= maximumCorruptCopies; ++number) {
        // Appended piece by piece: GCC 12 mistakes `"." + text` here for an overlapping copy.
        std::string aside = filePath_ + ".corrupt";
        if (number > 1) {
            aside += '.';
            aside += std::to_string(number);
        }
        auto error = files::moveItem(filePath_, aside);
        if (!error) return aside;
        // A taken name moves on to the next number; any other error gives up.
        if (error->code != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

void UserDefaults::save() {
    std::string text;
    {
        std::lock_guard lock(mutex_);
        if (keepFileUntouched_) return;
        // The text is built under mutex_ and written after the lock is released, so readers never
        // wait on the disk. Invalid UTF-8 is replaced instead of throwing.
        text = stored_.dump(2, ' ', false, Value::error_handler_t::replace) + "\n";
    }
    // A settings file that is a symbolic link stays one: the file it points at is replaced.
    std::string target = files::resolvingSymbolicLinks(filePath_);
    std::string dir = path::deletingLastPathComponent(target);
    std::optional<Error> error;
    if (!dir.empty()) error = files::createDirectory(dir);
    if (!error) error = files::writeFileAtomically(target, text);
    // Only the first failure is logged; reportedWriteFailure_ is touched only here, and every
    // caller holds writeMutex_.
    if (error && !reportedWriteFailure_) {
        reportedWriteFailure_ = true;
        log("The settings could not be saved: " + error->localizedDescription);
    }
}

void UserDefaults::registerDefaults(const Value& values) {
    if (!values.is_object()) return;
    std::lock_guard lock(mutex_);
    // Later registrations replace earlier ones key by key; a non-object was ignored above.
    for (auto& [key, value] : values.items())
        registered_[key] = value;
}

std::optional<UserDefaults::Value> UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (auto it = stored_.find(key); it != stored_.end()) return *it;
    if (auto it = registered_.find(key); it != registered_.end()) return *it;
    return std::nullopt;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return false;
    if (value->is_string()) {
        // "YES", "true", "t", "y" or a non-zero number, as typed by hand into the file.
        const std::string& text = value->get_ref<const std::string&>();
        // Example: " yes" and "2" read true; "no", "0" and an all-blank string read false.
        size_t i = text.find_first_not_of(" \t\n");
        if (i == std::string::npos) return false;
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        if (c == 'y' || c == 't') return true;
        return leadingNumber(text) != 0;
    }
    return numberOf(*value) != 0;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return 0;
    if (value->is_number_unsigned()) {
        auto n = value->get<std::uint64_t>();
        // Unsigned values above the int64 maximum, e.g. 2^64-1, clamp to that maximum.
        return n > std::uint64_t(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : std::int64_t(n);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    // Doubles, bools and strings: 3.9 gives 3, true gives 1, "7 days" gives 7.
    return saturatingInteger(numberOf(*value));
}

double UserDefaults::doubleForKey(const std::string& key) const {
    auto value = objectForKey(key);
    return value ? numberOf(*value) : 0.0;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    auto value = objectForKey(key);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    // A number reads as its JSON text, e.g. 2.5 as "2.5"; a bool reads as none.
    if (value->is_number()) return value->dump();
    return std::nullopt;
}

void UserDefaults::setObject(const std::string& key, Value value) {
    // Held across the whole save so two writes of the file never overlap; the lock order is
    // writeMutex_ before mutex_.
    std::lock_guard write(writeMutex_);
    {
        std::lock_guard lock(mutex_);
        stored_[key] = std::move(value);
    }
    save();
}

void UserDefaults::setObjectWritingLater(const std::string& key, Value value) {
    std::lock_guard lock(mutex_);
    stored_[key] = std::move(value);
    // Several calls made before the writer wakes share one save of the latest values.
    writePending_ = true;
    // The writer thread starts on the first such call and lives until the destructor.
    if (!writer_.joinable()) writer_ = std::thread([this] { writeInBackground(); });
    writeWanted_.notify_one();
}

void UserDefaults::writeInBackground() {
    std::unique_lock lock(mutex_);
    for (;;) {
        writeWanted_.wait(lock, [this] { return writePending_ || stopWriter_; });
        // Woken to stop with nothing pending, the writer leaves; values still pending are saved
        // first.
        if (!writePending_) return;
        writePending_ = false;
        writing_ = true;
        // mutex_ is released for the write so setters and readers carry on meanwhile; writing_
        // keeps synchronize waiting.
        lock.unlock();
        {
            std::lock_guard write(writeMutex_);
            save();
        }
        lock.lock();
        writing_ = false;
        written_.notify_all();
    }
}

void UserDefaults::synchronize() {
    std::unique_lock lock(mutex_);
    // Returns at once when nothing was ever set for later writing.
    written_.wait(lock, [this] { return !writePending_ && !writing_; });
}

UserDefaults::~UserDefaults() {
    {
        std::lock_guard lock(mutex_);
        stopWriter_ = true;
    }
    writeWanted_.notify_one();
    // The join waits for the writer to save any pending values before it leaves.
    if (writer_.joinable()) writer_.join();
}

void UserDefaults::setBool(const std::string& key, bool value) {
    setObject(key, value);
}
void UserDefaults::setInteger(const std::string& key, std::int64_t value) {
    setObject(key, value);
}
void UserDefaults::setDouble(const std::string& key, double value) {
    setObject(key, value);
}
void UserDefaults::setString(const std::string& key, const std::string& value) {
    setObject(key, value);
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard write(writeMutex_);
    {
        std::lock_guard lock(mutex_);
        // Nothing is stored under the key: no write happens, and a registered default is
        // unaffected.
        if (stored_.erase(key) == 0) return;
    }
    save();
}

UserDefaults::Value UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    // Stored values override registered ones that have the same key.
    Value merged = registered_;
    for (auto& [key, value] : stored_.items())
        merged[key] = value;
    return merged;
}

} // namespace foundation
