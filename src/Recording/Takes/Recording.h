#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "Recording/Takes/RecordingEvent.h"
#include "foundation/DispatchWorkItem.h"

namespace tessaly {

// Posted on the default notification center with the take as object.
inline constexpr const char* recordingStartedPlaying = "recordingStartedPlaying";
inline constexpr const char* recordingStoppedPlaying = "recordingStoppedPlaying";
inline constexpr const char* recordingDidPlayToEnd = "recordingDidPlayToEnd";

inline constexpr const char* errorCreatingMidiFileMessage = "Error creating midi file";
inline constexpr const char* errorSavingRecordingMessage = "Error saving recording: ";

// One take: the note events of a performance and the MIDI file in the Documents folder that
// keeps them. Shared by reference; main thread only.
class Recording : public std::enable_shared_from_this<Recording> {
public:
    using Date = std::chrono::system_clock::time_point;

    // The take being recorded; none while not recording.
    static inline std::shared_ptr<Recording> current;
    // The take whose playback started last; none once a playback stops.
    static inline std::shared_ptr<Recording> playing;

    // A new take named after the first free name from "Recording 1"; no file is made.
    static std::shared_ptr<Recording> create();
    // A take read from a MIDI file: the notes of its first track, timed by its first tempo.
    // A file that cannot be read gives a take without events.
    static std::shared_ptr<Recording> load(const std::string& url);
    // A take of a file found in the Documents folder, dated `date` (the file's), whose events are
    // not read yet: `eventsRead` is false until TakeEventsReader has read them.
    static std::shared_ptr<Recording> listed(const std::string& url, Date date);
    // The file's modification time; now when it cannot be read.
    static Date fileDate(const std::string& url);
    // The events of a take file as load reads them; none for a file that cannot be read. Touches
    // nothing shared: runs on any thread.
    static std::vector<RecordingEvent> readEvents(const std::string& url);
    // The first name from `name` on whose file does not exist in the Documents folder, among
    // the first 1000 of its series; after them the name with random letters added.
    static std::string uniqueName(const std::string& name);
    static void sortEvents(std::vector<RecordingEvent>& events) { sortRecordingEvents(events); }

    Date date = std::chrono::system_clock::now();
    bool isPlaying = false;
    std::string url;
    std::vector<RecordingEvent> events;
    // Clock time (foundation's monotonic clock) of the first captured event.
    std::optional<double> recordingStartTime;
    std::shared_ptr<foundation::DispatchWorkItem> nextPlaybackAction;
    // Clock time at which `currentEvent` was played.
    double currentEventPlayTimestamp = 0;
    std::optional<RecordingEvent> currentEvent;
    // False for a listed take until its events are in `events`.
    bool eventsRead = true;

    // The file name without its extension.
    std::string name() const;
    // Renames the take and moves its file; never replaces another file. A name that cannot
    // name a file ("." or "..": invalid_argument) or a move that fails (its error) leaves the
    // take as it was.
    std::error_code setName(const std::string& name);
    // Seconds since the first captured event; the first read starts the clock.
    double currentTime();
    // From the first to the last event; 0 without events.
    double duration() const;

    // Writes the take's file; false (after an alert) when it could not. A take without events
    // writes nothing. The first save never replaces a file the take did not write: it takes
    // the next free name instead.
    bool save();
    // Removes the take's own file; the error of a removal that failed, which leaves the file. A
    // file that took the take's name without the take writing it stays.
    std::error_code deleteFile();
    // Moves the take's own file from `oldURL` to `url`, never over another file; the error of a
    // move that failed (none when it moved or the take has no file there to move).
    std::error_code moveFile(const std::string& oldURL);

    void startPlayback();
    void stopPlayback();
    // Sounds event `index` and schedules the next one; nothing unless playing.
    void playEvent(std::size_t index);
    // Moves playback to the first event at or after `seconds`.
    void seek(double seconds);
    // Stops every note the sampler front is sounding.
    static void stopSoundingNotes();

    bool operator==(const Recording& other) const { return url == other.url; }

private:
    Recording() = default;
    std::optional<std::string> fileData() const;
    void placeFile(const std::string& temporaryPath, std::error_code& error);
    void stopSteps();

    // The file at `url` is this take's own: written by it, or the one it was loaded from.
    bool ownsFile_ = false;
};

} // namespace tessaly
