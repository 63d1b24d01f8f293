#pragma once

#include "audio/units/ExsInstrument.h"

#include <optional>
#include <string>

namespace audio {

// Finds the audio file of an exs sample. The stored folder is absolute and often names a
// machine the file came from, so it is tried in this order:
//  1. the stored folder + file name;
//  2. a stored folder containing "FixedPath/Sounds/" (a prepared copy), taken below documentsPath;
//  3. the exs file's own folder + file name;
//  4. a search below the exs file's folder for the file name, ignoring case and hidden folders,
//     the shallowest match winning.
std::optional<std::string> locateExsSample(const ExsSample& sample, const std::string& exsPath,
                                           const std::string& documentsPath);

} // namespace audio
