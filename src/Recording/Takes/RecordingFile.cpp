// Saving a take as a Standard MIDI File and loading one back.

#include "Recording/Takes/Recording.h"

#include "Players/Player.h"
#include "Recording/LegacySequencer/TSMusicTrack.h"
#include "Recording/LegacySequencer/TSSequencerLegacy.h"
#include "Recording/Takes/TakeFileFailure.h"
#include "Recording/Takes/TakeName.h"
#include "audio/io/AudioSettings.h"
#include "foundation/AlertSink.h"
#include "foundation/FileManager.h"
#include "foundation/Path.h"

#include <filesystem>
#include <malloc.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>

namespace tessaly {

namespace {

// Take files are written at 120 BPM: two beats per second.
constexpr double fileTempo = 120;
constexpr const char* noteTrackName = "Unnamed";
// Another process could take each new name just before we do; give up after this many.
constexpr int placeAttempts = 100;
// A loaded take of this many notes or more needs megabytes for its events.
constexpr std::size_t largeTakeNotes = 65536;

sequencing::Duration beatsAt120(double seconds) {
    return sequencing::Duration::fromSeconds(seconds, audio::AudioSettings::sampleRate(), fileTempo);
}

// Where the data is written before it takes the take's name. Short, so it fits beside the
// longest take name; hidden and without the take extension, so no list of takes shows it; one
// per process, so two processes saving at once do not swap their data.
std::string savingFileName() {
    return ".take-" + std::to_string(::getpid()) + ".saving";
}

void showAlert(const std::string& message) {
    foundation::AlertSink::present({"", message});
}

// "Evening": the disk is full
std::string saveFailureText(const std::string& takeName, int code) {
    return "\"" + takeName + "\": " + takeFileFailureReason(std::error_code(code, std::generic_category()));
}

} // namespace

std::optional<std::string> Recording::fileData() const {
    TSSequencerLegacy sequencer;
    const auto track = sequencer.addTrack(noteTrackName);
    sequencer.setTempo(fileTempo);
    sequencer.setLength(beatsAt120(duration()));

    struct Start {
        double timestamp;
        double velocity;
    };
    std::unordered_map<int, Start> pending;
    for (const auto& event : events) {
        if (event.kind == RecordingEvent::Kind::noteOn) {
            pending[event.note] = {event.timestamp, event.velocity};
        } else if (event.kind == RecordingEvent::Kind::noteOff) {
            const auto start = pending.find(event.note);
            if (start == pending.end()) continue;
            track->add(static_cast<std::uint8_t>(event.note),
                       static_cast<std::uint8_t>(midiVelocity(start->second.velocity)),
                       beatsAt120(start->second.timestamp),
                       beatsAt120(event.timestamp - start->second.timestamp), 0);
            pending.erase(start);
        }
    }
    return sequencer.genData();
}

// Renames the written temporary file to `url`. Over the take's own earlier file that is one
// atomic step; otherwise the name must be free, and when it is not the next free name is used.
void Recording::placeFile(const std::string& temporaryPath, std::error_code& error) {
    if (ownsFile_) {
        std::filesystem::rename(temporaryPath, url, error);
        return;
    }
    for (int attempt = 0; attempt < placeAttempts; ++attempt) {
        error = foundation::files::renameWithoutReplacing(temporaryPath, url);
        if (error != std::errc::file_exists) return;
        url = foundation::path::appendingPathComponent(foundation::path::deletingLastPathComponent(url),
                                                       uniqueName(name()) + takeFileExtension);
    }
}

bool Recording::save() {
    if (events.empty()) return true;
    const auto data = fileData();
    if (!data) {
        showAlert(errorCreatingMidiFileMessage);
        return false;
    }
    const std::string temporaryPath = foundation::path::appendingPathComponent(
        foundation::path::deletingLastPathComponent(url), savingFileName());
    int failure = 0;
    if (const auto written = foundation::files::writeFileAtomically(temporaryPath, *data)) {
        failure = written->code;
    } else {
        std::error_code ec;
        placeFile(temporaryPath, ec);
        failure = ec.value();
    }
    if (failure) {
        std::error_code ignored;
        std::filesystem::remove(temporaryPath, ignored);
        showAlert(errorSavingRecordingMessage + saveFailureText(name(), failure));
        return false;
    }
    ownsFile_ = true;
    return true;
}

std::shared_ptr<Recording> Recording::load(const std::string& fileURL) {
    auto take = listed(fileURL, fileDate(fileURL));
    take->events = readEvents(fileURL);
    take->eventsRead = true;
    return take;
}

std::shared_ptr<Recording> Recording::listed(const std::string& fileURL, Date date) {
    // Not through create(): the free-name search it does would only be thrown away.
    std::shared_ptr<Recording> take(new Recording());
    take->url = fileURL;
    take->ownsFile_ = true;
    take->date = date;
    take->eventsRead = false;
    return take;
}

Recording::Date Recording::fileDate(const std::string& fileURL) {
    std::error_code ec;
    const auto modified = std::filesystem::last_write_time(fileURL, ec);
    return ec ? std::chrono::system_clock::now()
              : std::chrono::time_point_cast<Date::duration>(std::chrono::file_clock::to_sys(modified));
}

std::vector<RecordingEvent> Recording::readEvents(const std::string& fileURL) {
    double tempo = fileTempo;
    std::vector<TSMusicTrack::TSMIDINoteMessage> notes;
    {
        // Only the first track is kept. The sequencer goes before the take's events are made, so
        // that the events are never held twice.
        const TSSequencerLegacy sequencer(fileURL, 1);
        const auto tempoEvents = sequencer.tempoEvents();
        if (!tempoEvents.empty()) tempo = tempoEvents.front().second;
        if (!sequencer.tracks.empty()) notes = sequencer.tracks.front()->noteMessages();
    }
    // The sequence held its events in many small blocks, which the allocator keeps once they are
    // let go. Before the events of a large take are made, their pages go back to the system, so
    // that the two never add up; a smaller take leaves them for what comes next.
    if (notes.size() >= largeTakeNotes) ::malloc_trim(0);
    const double sampleRate = audio::AudioSettings::sampleRate();
    const auto seconds = [&](double beats) {
        return sequencing::Duration{beats, sampleRate, tempo}.seconds();
    };
    NoteEventsInOrder events(notes.size());
    for (const auto& note : notes) {
        // The end is converted as a whole, not as start plus length, so that each time is
        // within one frame of the file's.
        events.add({seconds(note.eventTime), seconds(note.eventTime + note.duration), note.note,
                    note.velocity / 127.0});
    }
    return events.finish();
}

} // namespace tessaly
