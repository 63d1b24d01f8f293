// Saves and loads a take of 20000 notes the way the application does, and measures what
// capturing a note costs the sampler front while the grand piano plays.
//   takes.save_ms, takes.load_ms, takes.capture_ns_per_note
// Loads of large valid files, each through Recording::load from the file, as the Recordings page
// does:
//   takes.load_ms.many_tracks: 65535 tracks of one note each;
//   takes.load_ms.meta_only: one note among 1.025 million empty meta events (4.1 MB);
//   takes.load_us_per_note.1m: a take of a million notes saved by the application, per note;
//   takes.load_peak_mb.1m: the peak resident memory (VmHWM) of a process started only to load
//     that take: the program and its libraries, the file's bytes, the sequence and the take,
//     whatever is resident at its peak;
//   takes.load_peak_baseline_mb: the same process loading nothing, the part of the peak that is
//     not the take's.
// Baselines, for scale:
//   takes.save_baseline_ms: the same notes written straight through the MIDI file codec and the
//     atomic file write, without the legacy sequencer's track copies and length pass;
//   takes.load_baseline_ms: the file read straight into a sequence, without the legacy
//     sequencer's wrapping, the conversion to seconds and the sort;
//   takes.capture_baseline_ns_per_note: two events appended to a plain vector with a clock read
//     each, without the front's hooks and the take's clock.

#include "OfflineSound.h"
#include "Recording/Takes/Recording.h"
#include "Recording/Takes/RecordingCapture.h"
#include "Sound/FileUtils.h"
#include "Sound/Sampler/Sampler.h"
#include "audio/Log.h"
#include "foundation/FileManager.h"
#include "foundation/Path.h"
#include "sequencing/MusicSequence.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using tessaly::Recording;
using tessaly::RecordingEvent;

constexpr int noteCount = 20000;
constexpr int runs = 9;
constexpr const char* loadPeakOption = "--load-peak";

// Median of several runs of `work`, in milliseconds.
double medianMilliseconds(const std::function<void()>& work, int runCount = runs) {
    std::vector<double> times;
    for (int run = 0; run < runCount; ++run) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Overlapping notes across the keyboard, four a second, each held 0.7 s.
std::vector<RecordingEvent> performance(int count = noteCount) {
    std::vector<RecordingEvent> events;
    events.reserve(2 * std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const double start = i * 0.25;
        const int note = 21 + (i * 7) % 88;
        events.push_back(RecordingEvent::noteOn(start, note, 0.5 + (i % 5) / 10.0));
        events.push_back(RecordingEvent::noteOff(start + 0.7, note));
    }
    Recording::sortEvents(events);
    return events;
}

void print(const char* name, double value, const char* unit) {
    std::printf("%s: %.3f %s\n", name, value, unit);
}

// Median milliseconds of loading the file as a take; a take of other than `events` events is
// reported, as the figure would then measure something else.
double loadMilliseconds(const std::string& path, std::size_t events, int runCount = runs) {
    std::size_t loaded = 0;
    const double milliseconds =
        medianMilliseconds([&] { loaded = Recording::load(path)->events.size(); }, runCount);
    if (loaded != events)
        std::fprintf(stderr, "bench_takes: %s gave %zu events, not %zu\n", path.c_str(), loaded, events);
    return milliseconds;
}

// Save and load of the whole take, and the codec alone.
void fileFigures() {
    auto take = Recording::create();
    take->events = performance();
    print("takes.save_ms", medianMilliseconds([&] { take->save(); }), "ms");
    print("takes.load_ms", loadMilliseconds(take->url, take->events.size()), "ms");

    sequencing::MusicSequence sequence;
    sequence.tempoTrack()->newExtendedTempoEvent(0, 120);
    const auto track = sequence.newTrack();
    for (int i = 0; i < noteCount; ++i)
        track->newMIDINoteEvent(i * 0.5, {0, std::uint8_t(21 + (i * 7) % 88), 90, 0, 1.4f});
    const std::string baselinePath = std::filesystem::path(take->url).replace_filename("baseline.mid");
    print("takes.save_baseline_ms", medianMilliseconds([&] {
              foundation::files::writeFileAtomically(baselinePath, *sequence.createMIDIFileData(480));
          }),
          "ms");
    print("takes.load_baseline_ms",
          medianMilliseconds([&] { sequencing::MusicSequence().loadMIDIFile(baselinePath); }), "ms");
}

std::string bigEndian(std::uint32_t value, int count) {
    std::string out;
    for (int shift = 8 * (count - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    return out;
}

std::string trackChunk(const std::string& body) {
    return "MTrk" + bigEndian(std::uint32_t(body.size()), 4) + body;
}

const std::string oneNote("\x00\x90\x3C\x40\x83\x60\x80\x3C\x00", 9);
const std::string endOfTrack("\x00\xFF\x2F\x00", 4);

std::string writtenFile(const std::string& name, const std::string& bytes) {
    const auto path =
        foundation::path::appendingPathComponent(tessaly::FileUtils::documentsDirectory(), name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Loads that must cost what they keep: files large in tracks or in events, small in notes.
void largeFileFigures() {
    std::string manyTracks =
        "MThd" + bigEndian(6, 4) + bigEndian(1, 2) + bigEndian(0xFFFF, 2) + bigEndian(480, 2);
    for (int track = 0; track < 0xFFFF; ++track)
        manyTracks += trackChunk(oneNote + endOfTrack);
    const auto manyTracksPath = writtenFile("many tracks.mid", manyTracks);
    print("takes.load_ms.many_tracks", loadMilliseconds(manyTracksPath, 2), "ms");

    std::string metaOnly = "MThd" + bigEndian(6, 4) + bigEndian(0, 2) + bigEndian(1, 2) + bigEndian(480, 2);
    std::string body = oneNote;
    for (int meta = 0; meta < 1'025'000; ++meta)
        body += std::string("\x00\xFF\x01\x00", 4);
    metaOnly += trackChunk(body + endOfTrack);
    const auto metaOnlyPath = writtenFile("meta only.mid", metaOnly);
    print("takes.load_ms.meta_only", loadMilliseconds(metaOnlyPath, 2), "ms");
}

// The peak resident memory of this program run again only to load `path`, in MB: the child
// reports its own high-water mark, which counts from its exec on (getrusage would also count
// the pages it shared with this process before).
double loadPeakMegabytes(const std::string& path) {
    int output[2];
    if (::pipe(output) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        ::execl("/proc/self/exe", "bench_takes", loadPeakOption, path.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(output[1]);
    std::string reported;
    char buffer[256];
    for (ssize_t n; (n = ::read(output[0], buffer, sizeof buffer)) > 0;)
        reported.append(buffer, std::size_t(n));
    ::close(output[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::atof(reported.c_str()) / 1024; // kilobytes
}

// In the child: loads the take and prints the process's peak resident memory in kilobytes.
int loadAndReportPeak(const std::string& path) {
    Recording::load(path);
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            std::printf("%ld\n", std::atol(line.c_str() + 6));
            return 0;
        }
    }
    return 1;
}

void millionNoteFigures() {
    constexpr int millionNotes = 1'000'000;
    auto take = Recording::create();
    take->events = performance(millionNotes);
    take->save();
    take->events = {};
    const double milliseconds = loadMilliseconds(take->url, 2 * std::size_t(millionNotes), 5);
    print("takes.load_us_per_note.1m", milliseconds * 1000 / millionNotes, "us");
    print("takes.load_peak_mb.1m", loadPeakMegabytes(take->url), "MB");
    print("takes.load_peak_baseline_mb", loadPeakMegabytes("/dev/null"), "MB");
}

// Nanoseconds per note (one start and one stop) of `capture`, while the engine renders between
// batches and a take plays back.
double nanosecondsPerNote(OfflineSound& sound, const std::function<void(int note)>& capture) {
    constexpr int batch = 1000, batches = 50;
    std::vector<double> perNote;
    for (int b = 0; b < batches; ++b) {
        sound.renderUntil((b + 1) * 0.01);
        const auto start = Clock::now();
        for (int i = 0; i < batch; ++i)
            capture(21 + (i * 7) % 88);
        perNote.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / batch);
    }
    std::sort(perNote.begin(), perNote.end());
    return perNote[perNote.size() / 2];
}

bool captureFigures() {
    const char* bundle = std::getenv("TESSALY_BUNDLE");
    const auto sound = OfflineSound::load(std::string(bundle ? bundle : "") + "/Instruments/Grand Piano", 0);
    if (!sound) return false;
    tessaly::Sampler& sampler = tessaly::Sampler::shared();
    tessaly::captureNotesIntoCurrentRecording(sampler);
    auto playing = Recording::create();
    playing->events = performance();
    playing->startPlayback();
    Recording::current = Recording::create();
    Recording::current->events.reserve(2 * 50 * 1000);

    // The front makes these two calls for every note it starts and stops.
    print("takes.capture_ns_per_note",
          nanosecondsPerNote(*sound,
                             [&](int note) {
                                 sampler.hooks.recordNoteOn(note, 0.9);
                                 sampler.hooks.recordNoteOff(note);
                             }),
          "ns");
    std::vector<RecordingEvent> plain;
    plain.reserve(2 * 50 * 1000);
    print("takes.capture_baseline_ns_per_note",
          nanosecondsPerNote(*sound,
                             [&](int note) {
                                 plain.push_back(RecordingEvent::noteOn(foundation::now(), note, 0.9));
                                 plain.push_back(RecordingEvent::noteOff(foundation::now(), note));
                             }),
          "ns");
    playing->stopPlayback();
    Recording::current = nullptr;
    return sound->finish("/dev/null");
}

} // namespace

int main(int argc, char** argv) {
    audio::setLogEnabled(false);
    if (argc == 3 && std::string(argv[1]) == loadPeakOption) return loadAndReportPeak(argv[2]);
    char home[] = "/tmp/tessaly-bench-XXXXXX";
    if (!::mkdtemp(home)) return 1;
    ::setenv("TESSALY_HOME", home, 1);
    fileFigures();
    largeFileFigures();
    millionNoteFigures();
    const bool captured = captureFigures();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return captured ? 0 : 1;
}
