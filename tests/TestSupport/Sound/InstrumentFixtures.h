#pragma once

// Instruments made by the tests at run time: sine sound banks, an exs instrument with its
// samples, folders of per-note sine samples.

#include "Sound/Instrument.h"
#include "tests/TestSupport/ExsFixture.h"
#include "tests/TestSupport/SoundBankFixture.h"
#include "tests/TestSupport/TestSignals.h"

#include <filesystem>
#include <memory>
#include <string>

namespace instrument_fixtures {

constexpr double sampleRate = 44100;

// A mono 16-bit WAV of a sine at half of full scale, its folders made as needed.
void writeSine(const std::filesystem::path& path, double frequency, double seconds = 1.0);

std::shared_ptr<tessaly::Instrument> bankInstrument(const std::filesystem::path& bank,
                                                    tessaly::InstrumentType type, int preset = 0);

// folder/Kit.exs with one zone (root 69, keys 48-84) playing Samples/a.wav, a 440 Hz sine.
// The exs names a folder of another machine, as exs files brought from elsewhere do.
std::shared_ptr<tessaly::Instrument> exsInstrument(const std::filesystem::path& folder,
                                                   const std::string& title);

std::shared_ptr<tessaly::Instrument> sampleFolderInstrument(const std::filesystem::path& folder);

} // namespace instrument_fixtures
