#pragma once

#include "Sound/Instrument.h"

#include <optional>
#include <string>

namespace tessaly {

// Names of the prepared copy of an exs instrument, below the Documents folder:
//   Sounds/<title>/FixedPathInstrument.exs   the exs file, its sample folders rewritten
//   Sounds/<title>/FixedPathSamples/<name>   its samples
//   Sounds/<title>/FixedPathSource           which file (and which version of it) it was made from
inline constexpr const char* fixedPathSoundsFolder = "Sounds";
inline constexpr const char* fixedPathInstrumentName = "FixedPathInstrument.exs";
inline constexpr const char* fixedPathSamplesFolder = "FixedPathSamples";
inline constexpr const char* fixedPathSourceName = "FixedPathSource";

// A title as one safe path component: "/", "\" and NUL become "_"; an empty title, "." and
// ".." give nothing.
std::optional<std::string> fixedPathFolderName(const std::string& title);

// The prepared copy of the instrument's exs file below documents, made on first use and reused
// while it was made from the same file, unchanged; another file of the same title (or the same
// file changed) is prepared again. Nothing when it cannot be made (the caller then loads the
// original). Only files that open as wav, caf, aif or aiff audio are copied. Samples are copied
// before the exs file is written, so a failed copy leaves no prepared file behind. Nothing is
// written or removed through a symbolic link, and every folder written to lies inside documents.
std::optional<std::string> prepareFixedPathInstrument(const Instrument& instrument,
                                                      const std::string& documents);

} // namespace tessaly
