#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

namespace foundation {

// The per-user preferences store: registered defaults (kept in memory only) under values
// stored in a JSON file. Every change is written to the file at once, atomically (through the
// link when the file is a symbolic link). A file that cannot be read or parsed, or that is larger
// or nested deeper than a settings file can be, is reported once and kept aside as
// "<file>.corrupt" (".corrupt.2", ".corrupt.3"... when earlier ones are there); the store then
// starts empty.
class UserDefaults {
public:
    using Value = nlohmann::json;

    // The store of the application: "defaults.json" in the config folder.
    static UserDefaults& standard();
    // Forgets the standard store so the next use loads it again; for tests.
    static void resetStandard();

    explicit UserDefaults(std::string filePath);
    // Writes what is still pending first.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Adds (or replaces) registered defaults; `values` is a JSON object. Never written to disk.
    void registerDefaults(const Value& values);

    // The stored value, else the registered one.
    std::optional<Value> objectForKey(const std::string& key) const;
    // Typed reads with the store's coercions: a number reads as an integer by truncation, a
    // Bool reads as 1 or 0, numeric strings are parsed; anything else reads as false or 0.
    bool boolForKey(const std::string& key) const;
    std::int64_t integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    // A string as stored, a number as its text; none for anything else.
    std::optional<std::string> stringForKey(const std::string& key) const;

    void setBool(const std::string& key, bool value);
    void setInteger(const std::string& key, std::int64_t value);
    void setDouble(const std::string& key, double value);
    void setString(const std::string& key, const std::string& value);
    void setObject(const std::string& key, Value value);
    void removeObjectForKey(const std::string& key);
    // For values set while the user interface must not wait for the disk (a dragged keyboard row's
    // position, many times a second): read back at once like any other, while the file is written
    // by a background writer (the latest values, one write at a time).
    void setObjectWritingLater(const std::string& key, Value value);
    // Returns once every value set so far is in the file.
    void synchronize();

    // Registered defaults overlaid with the stored values, as one JSON object.
    Value dictionaryRepresentation() const;
    const std::string& filePath() const { return filePath_; }

private:
    void load();
    // Writes the stored values as they are now; the caller holds writeMutex_ but not mutex_.
    void save();
    void writeInBackground();
    // The name the unreadable file was moved to; none when it could not be moved.
    std::optional<std::string> moveAsideAsCorrupt() const;

    // Order: writeMutex_ before mutex_. Readers take mutex_ alone and never wait for the disk.
    std::mutex writeMutex_;
    mutable std::mutex mutex_;
    std::string filePath_;
    Value registered_ = Value::object();
    Value stored_ = Value::object();
    bool keepFileUntouched_ = false; // the file on disk could not be moved aside
    bool reportedWriteFailure_ = false;

    std::thread writer_;
    std::condition_variable writeWanted_, written_;
    bool writePending_ = false;
    bool writing_ = false;
    bool stopWriter_ = false;
};

} // namespace foundation
