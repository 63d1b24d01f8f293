/*
 * Builds instrument descriptions for tests, writing their sound to disk where needed. writeSine
 * renders a sine into a mono 16-bit WAV at 44100 Hz. exsInstrument writes such a WAV and a
 * one-zone exs file, then wraps the exs through bankInstrument. sampleFolderInstrument only
 * describes a folder and writes nothing. Every instrument made here covers keys 0 to 127.
 */
#include "InstrumentFixtures.h"

#include "audio/io/WavWriter.h"

#include <fstream>

namespace instrument_fixtures {

void writeSine(const std::filesystem::path& path, double frequency, double seconds) {
    std::error_code ec;
    // The error_code overload keeps a failure to make the folders from throwing.
    std::filesystem::create_directories(path.parent_path(), ec);
    audio::WavWriter::write(
        path.string(), {tessaly::test::sine(frequency, sampleRate, static_cast<int>(seconds * sampleRate))},
        sampleRate, nullptr, audio::WavWriter::SampleFormat::pcm16);
}

std::shared_ptr<tessaly::Instrument> bankInstrument(const std::filesystem::path& bank,
                                                    tessaly::InstrumentType type, int preset) {
    auto instrument = std::make_shared<tessaly::Instrument>();
    instrument->directory = bank.parent_path().string();
    instrument->instrumentDataPath = bank.string();
    instrument->type = type;
    instrument->preset = preset;
    instrument->title = bank.stem().string();
    instrument->range = {0, 127};
    return instrument;
}

std::shared_ptr<tessaly::Instrument> exsInstrument(const std::filesystem::path& folder,
                                                   const std::string& title) {
    writeSine(folder / "Samples" / "a.wav", 440.0);
    exs_fixture::File exs;
    exs.zones[0].root = 69;
    exs.zones[0].keyLow = 48;
    exs.zones[0].keyHigh = 84;
    // 44100 frames is what writeSine gives for its default one second, so the exs sample length
    // matches the WAV written above.
    exs.samples[0].frames = 44100;
    exs.samples[0].folder = "/Users/someone/Music/Kit";
    const auto bytes = exs.bytes();
    const auto path = folder / "Kit.exs";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // This sets the directory to folder, the data path to Kit.exs, preset 0 and title "Kit". The
    // title is then replaced.
    auto instrument = bankInstrument(path, tessaly::InstrumentType::exs24);
    instrument->title = title;
    return instrument;
}

std::shared_ptr<tessaly::Instrument> sampleFolderInstrument(const std::filesystem::path& folder) {
    auto instrument = std::make_shared<tessaly::Instrument>();
    instrument->directory = folder.string();
    instrument->type = tessaly::InstrumentType::samples;
    instrument->title = folder.filename().string();
    instrument->range = {0, 127};
    return instrument;
}

} // namespace instrument_fixtures
