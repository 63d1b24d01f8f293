/*
 * Builds test instruments on disk: sine WAV files, Instrument records that point at sound banks or
 * at sample folders, and an exs instrument whose sample is written beside it. exsInstrument is
 * built on writeSine and bankInstrument, while sampleFolderInstrument leaves the data path unset.
 */
#pragma once

// Instruments made by the tests at run time: sine sound banks, an exs instrument with its
// samples, folders of per-note sine samples.

#include "../audio/units/ExsFixture.h"
#include "../audio/units/SoundBankFixture.h"
#include "Sound/Instrument.h"
#include "audio/io/WavWriter.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace instrument_fixtures {

// writeSine turns this rate into frame counts, and the WAV header records it.
constexpr double sampleRate = 44100;

// Equal-tempered MIDI pitch, with note 69 at 440 Hz. Note 60 gives about 261.63 Hz, and fractional
// notes such as 62.3 are allowed.
inline double noteFrequency(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// The sine has amplitude 0.5 and lasts seconds * sampleRate frames (0.1 s gives 4410 frames).
// Missing parent folders are created first, so a path into a new folder works.
inline void writeSine(const std::filesystem::path& path, double frequency, double seconds = 1.0) {
    std::filesystem::create_directories(path.parent_path());
    std::vector<float> samples(static_cast<std::size_t>(seconds * sampleRate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(0.5 * std::sin(2 * M_PI * frequency * double(i) / sampleRate));
    audio::WavWriter::write(path.string(), {samples}, sampleRate, nullptr,
                            audio::WavWriter::SampleFormat::pcm16);
}

// The folder is the bank's parent, the title is the file name without its extension ("sine" for
// sine.sf2), and the range covers all 128 MIDI notes.
inline std::shared_ptr<tessaly::Instrument> bankInstrument(const std::filesystem::path& bank,
                                                           tessaly::InstrumentType type, int preset = 0) {
    auto instrument = std::make_shared<tessaly::Instrument>();
    instrument->directory = bank.parent_path().string();
    instrument->instrumentDataPath = bank.string();
    instrument->type = type;
    instrument->preset = preset;
    instrument->title = bank.stem().string();
    instrument->range = {0, 127};
    return instrument;
}

// folder/Kit.exs with one zone (root 69, keys 48-84) playing Samples/a.wav, a 440 Hz sine.
// The exs names a folder of another machine, as exs files brought from elsewhere do.
inline std::shared_ptr<tessaly::Instrument> exsInstrument(const std::filesystem::path& folder,
                                                          const std::string& title) {
    // The one-second a.wav must exist under folder/Samples before the exs is written, because the
    // fixture points its sample there.
    writeSine(folder / "Samples" / "a.wav", 440.0);
    exs_fixture::File exs;
    exs.zones[0].root = 69;
    exs.zones[0].keyLow = 48;
    exs.zones[0].keyHigh = 84;
    exs.samples[0].frames = 44100;
    exs.samples[0].folder = "/Users/someone/Music/Kit";
    const auto bytes = exs.bytes();
    const auto path = folder / "Kit.exs";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    auto instrument = bankInstrument(path, tessaly::InstrumentType::exs24);
    // The title passed in replaces the "Kit" that bankInstrument takes from the file name.
    instrument->title = title;
    return instrument;
}

// No instrumentDataPath is set. The player choice test shows that a samples instrument with a data
// path is given to the exs player instead.
inline std::shared_ptr<tessaly::Instrument> sampleFolderInstrument(const std::filesystem::path& folder) {
    auto instrument = std::make_shared<tessaly::Instrument>();
    instrument->directory = folder.string();
    instrument->type = tessaly::InstrumentType::samples;
    instrument->title = folder.filename().string();
    instrument->range = {0, 127};
    return instrument;
}

} // namespace instrument_fixtures
