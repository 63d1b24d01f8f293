// Saves and loads a take of 20000 notes the way the application does, and measures what
// capturing a note costs the sampler front while the grand piano plays.
//   takes.save_ms, takes.load_ms, takes.capture_ns_per_note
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
#include "Sound/Sampler/Sampler.h"
#include "audio/Log.h"
#include "foundation/FileManager.h"
#include "sequencing/MusicSequence.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;
using tessaly::Recording;
using tessaly::RecordingEvent;

constexpr int noteCount = 20000;
constexpr int runs = 9;

// Median of several runs of `work`, in milliseconds.
double medianMilliseconds(const std::function<void()>& work) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Overlapping notes across the keyboard, four a second, each held 0.7 s.
std::vector<RecordingEvent> performance() {
    std::vector<RecordingEvent> events;
    for (int i = 0; i < noteCount; ++i) {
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

// Save and load of the whole take, and the codec alone.
void fileFigures() {
    auto take = Recording::create();
    take->events = performance();
    print("takes.save_ms", medianMilliseconds([&] { take->save(); }), "ms");
    print("takes.load_ms", medianMilliseconds([&] { Recording::load(take->url); }), "ms");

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

int main() {
    char home[] = "/tmp/tessaly-bench-XXXXXX";
    if (!::mkdtemp(home)) return 1;
    ::setenv("TESSALY_HOME", home, 1);
    audio::setLogEnabled(false);
    fileFigures();
    const bool captured = captureFigures();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return captured ? 0 : 1;
}
