#pragma once

#include "Sound/Instrument.h"

#include <optional>
#include <string>

namespace tessaly {

// Names of the prepared copy of an exs instrument, below the Documents folder:
//   Sounds/<title>/FixedPathInstrument.exs   the exs file, its sample folders rewritten
//   Sounds/<title>/FixedPathSamples/<name>   its samples
inline constexpr const char* fixedPathSoundsFolder = "Sounds";
inline constexpr const char* fixedPathInstrumentName = "FixedPathInstrument.exs";
inline constexpr const char* fixedPathSamplesFolder = "FixedPathSamples";

// A title as one safe path component: "/", "\" and NUL become "_"; an empty title, "." and
// ".." give nothing.
std::optional<std::string> fixedPathFolderName(const std::string& title);

// The prepared copy of the instrument's exs file below documents, made on first use and
// reused after that; nothing when it cannot be made (the caller then loads the original).
// Samples are copied before the exs file is written, so a failed copy leaves no prepared
// file behind. Every path written lies inside documents/Sounds.
std::optional<std::string> prepareFixedPathInstrument(const Instrument& instrument,
                                                      const std::string& documents);

} // namespace tessaly
