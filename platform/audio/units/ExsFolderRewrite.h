#pragma once

#include "foundation/Error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace audio {

// Points every sample of an exs file at another folder: walks the file's chunks and
// replaces the 256-byte folder field of each sample chunk with folder, NUL-padded. Nothing
// else changes and the length stays the same. A file that does not parse as chunks, a
// sample chunk too short to hold the field, or a folder longer than 255 bytes leaves the
// bytes untouched and gives an error.
std::optional<foundation::Error> rewriteExsSampleFolders(std::vector<uint8_t>& bytes,
                                                         const std::string& folder);

} // namespace audio
