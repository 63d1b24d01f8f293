/*
 * Drives the shared sampler into an offline audio driver so that notes render to memory and then
 * to a WAV file. load sets up shared state first: settings, sample rate, driver, a sample-added
 * observer and a manual global clock. It then starts the sampler's load, steps the clock, treats a
 * new alert as a failure and, for a folder instrument, waits until every playable sample is
 * reported. renderUntil appends only the frames still missing, and finish stops the engine and
 * writes them.
 */
#include "OfflineSound.h"

#include "Players/ErrorMessage.h"
#include "Players/SamplePlayer.h"
#include "Sound/Instrument.h"
#include "Sound/SampleFiles.h"
#include "Sound/Sampler/Sampler.h"
#include "Sound/Settings.h"
#include "audio/AudioFile.h"
#include "audio/io/AudioSettings.h"
#include "audio/io/EngineManager.h"
#include "audio/io/WavWriter.h"
#include "foundation/AlertSink.h"
#include "foundation/DispatchQueue.h"
#include "foundation/FileManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

// A note script is a small text file; anything else (a pipe, a device, a huge file) is refused.
constexpr std::size_t maximumScriptBytes = 1 << 20;

// Sample files of the folder the sample player will add: a note in 0-127 and a file that opens.
// None, after a message naming the file and the reason, when one of them does not open: the
// player would leave its note silent.
std::optional<std::size_t> playableSampleFiles(const std::string& folder) {
    std::size_t count = 0;
    for (const auto& path : tessaly::audioFiles(folder, false)) {
        // The note comes from the file name without its extension. A file with no note, or one
        // outside 0-127, is neither counted nor opened.
        const auto note = tessaly::noteNumber(std::filesystem::path(path).stem().string());
        if (!note || *note < 0 || *note > 127) continue;
        foundation::Error error;
        // Opening each counted file here lets a bad sample end the load with a message, instead of
        // the 60-second wait running out.
        if (!audio::AudioFile::open(path, &error)) {
            std::cerr << "tessaly-probe: the sample " << path
                      << " cannot be loaded: " << tessaly::errorMessage(error) << "\n";
            return std::nullopt;
        }
        ++count;
    }
    return count;
}

} // namespace

std::optional<std::vector<NoteScriptLine>> readNoteScript(const std::string& path, bool allowSettings) {
    const auto content = foundation::files::readFile(path, nullptr, maximumScriptBytes);
    if (!content) return std::nullopt;
    std::istringstream in(*content);
    std::vector<NoteScriptLine> lines;
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream words(text);
        NoteScriptLine line;
        std::string kind;
        if (!(words >> line.seconds)) continue; // blank line
        if (!(words >> kind) || line.seconds < 0) return std::nullopt;
        if (kind == "set" && allowSettings) {
            std::string name;
            if (!(words >> name >> line.value)) return std::nullopt;
            line.setting = name;
            lines.push_back(line);
            continue;
        }
        // The note is read before the kind is checked, so "0 up 60" and "0 on" both fail. An on
        // line also needs a velocity: "1.5 on 60 0.8" gives note 60 at 1.5 s with velocity 0.8.
        if (!(words >> line.note) || (kind != "on" && kind != "off")) return std::nullopt;
        line.on = kind == "on";
        if (line.on && !(words >> line.velocity)) return std::nullopt;
        lines.push_back(line);
    }
    std::stable_sort(lines.begin(), lines.end(), [](auto& a, auto& b) { return a.seconds < b.seconds; });
    return lines;
}

std::unique_ptr<OfflineSound> OfflineSound::load(const std::string& instrumentPath, double sampleRate,
                                                 SampleAdded sampleAdded) {
    tessaly::Settings::registerDefaultSettings();
    const auto instrument = tessaly::Instrument::fromPath(instrumentPath);
    if (!instrument) {
        std::cerr << "tessaly-probe: no instrument at " << instrumentPath << "\n";
        return nullptr;
    }
    // A rate of 0 or less leaves the engine's rate as it is; the rate actually used is read back
    // at the end.
    if (sampleRate > 0) audio::AudioSettings::setSampleRate(sampleRate);
    std::unique_ptr<OfflineSound> sound(new OfflineSound());
    sound->driver_ = std::make_shared<audio::OfflineDriver>();
    audio::EngineManager::engine().setDriver(sound->driver_);

    // The sample player reports each file it adds; the render waits until all are in.
    auto added = std::make_shared<std::atomic<std::size_t>>(0);
    // The count is shared with the observer, which outlives this call. It is atomic because load
    // polls it while samples are being added.
    tessaly::SamplePlayer::shared()->setSampleAddedObserver(
        [added, sampleAdded](int note, const std::string& path) {
            if (sampleAdded) sampleAdded(note, path);
            added->fetch_add(1);
        });

    // The front's deferred load runs on a manual clock, stepped past its delay.
    sound->clock_ = std::make_shared<foundation::ManualClock>(0.0);
    foundation::setClock(sound->clock_);
    // Any alert presented during the load, not only one from the player, counts as a failure.
    const auto alertsBefore = foundation::AlertSink::presentedCount();
    tessaly::Sampler::shared().loadInstrument(instrument);
    // Only main-queue work due by 0.2 s runs here; load does not step the clock again.
    sound->clock_->advance(0.2);
    foundation::DispatchQueue::main().runDue();
    // The player tells a failed load in an alert (printed by the command).
    if (foundation::AlertSink::presentedCount() != alertsBefore) {
        std::cerr << "tessaly-probe: the instrument at " << instrumentPath << " did not load\n";
        return nullptr;
    }
    if (!instrument->instrumentDataPath) {
        const auto playable = playableSampleFiles(instrument->directory);
        if (!playable) return nullptr;
        const std::size_t expected = *playable;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Polls every 1 ms against a 60-second wall-clock limit. The loop also ends if more files
        // are reported than were counted.
        while (added->load() < expected) {
            if (std::chrono::steady_clock::now() > limit) {
                std::cerr << "tessaly-probe: only " << added->load() << " of " << expected
                          << " samples loaded\n";
                return nullptr;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // renderUntil converts times to frames with this rate, the one the engine actually runs at.
    sound->rate_ = audio::EngineManager::engine().format().sampleRate;
    return sound;
}

OfflineSound::~OfflineSound() {
    // Cleared so that the observer set in load, with its callback and counter, is not left on the
    // shared player.
    tessaly::SamplePlayer::shared()->setSampleAddedObserver(nullptr);
}

void OfflineSound::renderUntil(double seconds) {
    // The target is counted from the start of the output. At 48000 Hz, 1.5 s is frame 72000, so
    // with 48000 frames already kept only 24000 are rendered, and an earlier time renders nothing.
    const auto frames = int64_t(std::llround(seconds * rate_)) - int64_t(output_[0].size());
    if (frames <= 0) return;
    auto block = driver_->render(frames);
    for (int c = 0; c < 2; ++c)
        output_[std::size_t(c)].insert(output_[std::size_t(c)].end(), block[std::size_t(c)].begin(),
                                       block[std::size_t(c)].end());
    if (afterRender) afterRender();
}

bool OfflineSound::finish(const std::string& wavPath) {
    // The engine stops before the file is written, whether or not the write then succeeds.
    tessaly::Sampler::shared().stopEngine();
    foundation::Error error;
    if (!audio::WavWriter::write(wavPath, output_, rate_, &error)) {
        std::cerr << "tessaly-probe: " << error.localizedDescription << "\n";
        return false;
    }
    return true;
}
