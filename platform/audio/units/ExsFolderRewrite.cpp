/*
 * Writes one folder into every sample chunk of an exs file held in memory. It validates the
 * folder, parses the chunks and checks every sample chunk before it writes anything. Only the
 * folder fields are then overwritten in place, so the file length never changes.
 */
#include "audio/units/ExsFolderRewrite.h"

#include "audio/units/ExsChunks.h"

#include <algorithm>

namespace audio {

namespace {

constexpr std::size_t folderField = 80;
constexpr std::size_t folderFieldSize = 256;

} // namespace

std::optional<foundation::Error> rewriteExsSampleFolders(std::vector<uint8_t>& bytes,
                                                         const std::string& folder) {
    // The limit of 255 bytes keeps at least one terminating NUL in the field, and an embedded NUL
    // would cut the folder short when read back.
    if (folder.size() >= folderFieldSize || folder.find('\0') != std::string::npos)
        return exsError(exsErrorFolderTooLong,
                        "The sample folder " + folder + " does not fit an EXS instrument.");

    foundation::Error error;
    const auto list = readExsChunks(bytes, &error);
    if (!list) return error;

    // Check every sample chunk before writing, so a failure leaves the bytes as they were.
    std::vector<std::size_t> fields;
    for (const ExsChunk& chunk : list->chunks) {
        if (chunk.type != ExsChunk::sample) continue;
        // The field spans content bytes 80 to 335, so a sample chunk needs at least 336 content
        // bytes.
        if (chunk.contentSize < folderField + folderFieldSize)
            return exsError(exsErrorBadSampleChunk, "A sample chunk of the EXS instrument is too short.");
        fields.push_back(chunk.contentOffset() + folderField);
    }
    for (const std::size_t field : fields) {
        auto begin = bytes.begin() + std::ptrdiff_t(field);
        // Clearing the whole field first removes any tail of a longer previous folder; e.g. "abc"
        // leaves 3 bytes followed by 253 NULs.
        std::fill(begin, begin + std::ptrdiff_t(folderFieldSize), uint8_t(0));
        std::copy(folder.begin(), folder.end(), begin);
    }
    return std::nullopt;
}

} // namespace audio
