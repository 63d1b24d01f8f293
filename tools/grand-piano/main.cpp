// Renders the built-in grand piano from a General MIDI sound bank:
//   <resources>/Instruments/Grand Piano/<note>.wav + instrument.json  (the sampled notes)
//   <resources>/Short Samples/Grand Piano/60.m4a ... 71.m4a           (one second each, AAC)

#include "NoteTake.h"
#include "PianoLevel.h"
#include "PianoRenderer.h"

#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using grand_piano::NoteTake;

namespace {

constexpr double sampleRate = 44100;
constexpr int velocity = 100;
// Notes 21 to 108 are the 88 keys of a piano, and the descriptor's range below uses the same
// bounds.
constexpr int lowestNote = 21;
constexpr int highestNote = 108;
constexpr double shortSampleSeconds = 1.0;

struct Options {
    std::string soundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    fs::path resources;
    // Semitones between sampled notes; with 3, the notes are 21, 24 … 108, which makes 30 takes.
    int step = 3;
};

// Low strings ring far longer than high ones; each note is held until it has died away
// or for this long.
double holdSeconds(int note) {
    // Falls linearly from 14 s at note 21 to 3 s at note 108; note 60 gives t ≈ 0.448, or about
    // 9.1 s.
    const double t = double(note - lowestNote) / double(highestNote - lowestNote);
    return 14.0 - 11.0 * t;
}

bool writeWav(const fs::path& path, const NoteTake& take) {
    SF_INFO info{};
    info.samplerate = int(sampleRate);
    info.channels = 2;
    // The float takes are stored as stereo 16-bit PCM at the same 44.1 kHz they were rendered at.
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<float> interleaved(take.frames() * 2);
    for (std::size_t i = 0; i < take.frames(); ++i) {
        interleaved[2 * i] = take.left[i];
        interleaved[2 * i + 1] = take.right[i];
    }
    const auto written = sf_writef_float(file, interleaved.data(), sf_count_t(take.frames()));
    sf_close(file);
    // A short write counts as failure, and the check comes after the file is closed.
    return written == sf_count_t(take.frames());
}

std::string quoted(const fs::path& path) {
    std::string out = "'";
    for (char c : path.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// One ffmpeg run encodes every short sample to AAC in an MPEG-4 container.
bool encodeShortSamples(const std::vector<std::pair<fs::path, fs::path>>& wavToM4a) {
    std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y";
    for (const auto& [wav, m4a] : wavToM4a)
        command += " -i " + quoted(wav);
    for (std::size_t i = 0; i < wavToM4a.size(); ++i)
        command += " -map " + std::to_string(i) + " -c:a aac -b:a 128k " + quoted(wavToM4a[i].second);
    // Success is judged only by the command's zero exit status through the shell.
    return std::system(command.c_str()) == 0;
}

bool parse(int argc, char** argv, Options& options) {
    // Arguments are read as flag-value pairs, and any unknown flag fails.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--soundfont")
            options.soundFont = argv[i + 1];
        else if (key == "--resources")
            options.resources = argv[i + 1];
        else if (key == "--step")
            options.step = std::atoi(argv[i + 1]);
        else
            return false;
    }
    // An odd argc means an even number of arguments, so a flag with no value after it fails here;
    // --resources is required and step must be at least 1.
    return argc % 2 == 1 && !options.resources.empty() && options.step >= 1;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::cerr << "usage: tessaly-grand-piano --resources DIR [--soundfont FILE.sf2] [--step SEMITONES]\n";
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    grand_piano::PianoRenderer renderer(options.soundFont, 0, sampleRate);
    if (!renderer.ok()) {
        std::cerr << "tessaly-grand-piano: cannot load program 0 of " << options.soundFont << "\n";
        return 1;
    }

    std::vector<NoteTake> notes;
    for (int note = lowestNote; note <= highestNote; note += options.step) {
        // Each note is held for its holdSeconds, released for 0.5 s, then trimmed at 60 dB below
        // its own peak with a 50 ms fade.
        NoteTake take = renderer.render(note, velocity, holdSeconds(note), 0.5);
        take.trim(sampleRate, -60.0, 0.05);
        notes.push_back(std::move(take));
    }
    std::vector<NoteTake> shortSamples;
    for (int note = 60; note <= 71; ++note) {
        // A 0.85 s hold plus a 0.15 s release makes one second. The -90 dB floor keeps more of the
        // tail than the -60 dB used for the sampled notes, and the fade is 0.1 s.
        NoteTake take = renderer.render(note, velocity, shortSampleSeconds - 0.15, 0.15);
        take.trim(sampleRate, -90.0, 0.1);
        shortSamples.push_back(std::move(take));
    }
    // The short samples share the piano's gain, so both sound alike.
    const float gain = grand_piano::commonGain(notes, grand_piano::targetPeak);

    const fs::path instrument = options.resources / "Instruments" / "Grand Piano";
    const fs::path shortFolder = options.resources / "Short Samples" / "Grand Piano";
    std::error_code ec;
    // Only the instrument folder is emptied, so notes from an earlier run with another step do not
    // linger; the short-sample folder is kept and ffmpeg's -y overwrites its files.
    fs::remove_all(instrument, ec);
    for (const fs::path& folder : {instrument, shortFolder}) {
        fs::create_directories(folder, ec);
        if (ec) {
            std::cerr << "tessaly-grand-piano: cannot make " << folder << ": " << ec.message() << "\n";
            return 1;
        }
    }

    std::uintmax_t bytes = 0;
    for (NoteTake& take : notes) {
        take.applyGain(gain);
        const fs::path path = instrument / (std::to_string(take.note) + ".wav");
        if (!writeWav(path, take)) {
            std::cerr << "tessaly-grand-piano: cannot write " << path << "\n";
            return 1;
        }
        const auto size = fs::file_size(path, ec);
        // A size that cannot be read is left out of the total printed at the end.
        if (!ec) bytes += size;
    }
    const nlohmann::json descriptor = {
        {"title", "Grand Piano"},
        {"details", "Acoustic grand piano"},
        {"range", {{"from", lowestNote}, {"to", highestNote}}},
        {"sustain_high_notes", true},
    };
    std::ofstream(instrument / "instrument.json") << descriptor.dump(2) << "\n";

    // The short-sample WAVs go to a hidden folder inside the resources, which is removed whether
    // or not ffmpeg succeeds.
    const fs::path scratch = fs::path(options.resources) / ".short-samples";
    fs::create_directories(scratch, ec);
    std::vector<std::pair<fs::path, fs::path>> encodes;
    for (NoteTake& take : shortSamples) {
        take.applyGain(gain);
        const fs::path wav = scratch / (std::to_string(take.note) + ".wav");
        if (!writeWav(wav, take)) return 1;
        encodes.emplace_back(wav, shortFolder / (std::to_string(take.note) + ".m4a"));
    }
    const bool encoded = encodeShortSamples(encodes);
    fs::remove_all(scratch, ec);
    if (!encoded) {
        std::cerr << "tessaly-grand-piano: ffmpeg could not encode the short samples\n";
        return 1;
    }

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Reports the note count, the WAVs' total size in MB of 10^6 bytes, and the wall time since
    // start.
    std::printf("grand piano: %zu notes, %.1f MB, %.2f s\n", notes.size(), double(bytes) / 1e6, seconds);
    return 0;
}
