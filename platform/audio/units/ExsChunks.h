#pragma once

#include "foundation/Error.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace audio {

// One chunk of an exs file: where it sits, what kind it is and how its integers are stored.
struct ExsChunk {
    enum Type : int { instrument = 0, zone = 1, group = 2, sample = 3, parameters = 4 };

    static constexpr std::size_t headerSize = 84;

    std::size_t offset = 0;      // first byte of the 84-byte header
    int type = 0;                // low nibble of byte 3
    std::size_t contentSize = 0; // bytes after the header
    std::string name;            // the 64-byte name field up to its first NUL

    std::size_t contentOffset() const { return offset + headerSize; }
};

// The chunk list of a whole exs file and the byte order it uses.
struct ExsChunkList {
    bool bigEndian = false;
    std::vector<ExsChunk> chunks;
};

// Files above this size are refused before anything is parsed.
inline constexpr std::size_t exsMaximumFileSize = 16 * 1024 * 1024;

// Walks the chunks of an exs file. Every header and every chunk must lie wholly inside
// the bytes; anything else (bad magic, mixed byte order, a chunk running past the end)
// fails with an error in the "ExsInstrument" domain.
std::optional<ExsChunkList> readExsChunks(std::span<const uint8_t> bytes, foundation::Error* error = nullptr);

// Reads integers of one chunk's content in the file's byte order. Fields that do not fit
// inside the content read as the fallback value, never past the chunk.
class ExsFieldReader {
public:
    ExsFieldReader(std::span<const uint8_t> bytes, const ExsChunk& chunk, bool bigEndian);

    bool fits(std::size_t field, std::size_t size) const { return field + size <= chunk_.contentSize; }
    uint8_t u8(std::size_t field, uint8_t fallback = 0) const;
    int8_t s8(std::size_t field, int8_t fallback = 0) const;
    uint16_t u16(std::size_t field, uint16_t fallback = 0) const;
    int16_t s16(std::size_t field, int16_t fallback = 0) const;
    uint32_t u32(std::size_t field, uint32_t fallback = 0) const;
    int32_t s32(std::size_t field, int32_t fallback = 0) const;
    // NUL-terminated text of at most size bytes (bytes after the first NUL are ignored).
    std::string text(std::size_t field, std::size_t size) const;
    // Four raw bytes as they are stored.
    std::string code(std::size_t field) const;

private:
    std::span<const uint8_t> bytes_;
    ExsChunk chunk_;
    bool bigEndian_;
};

// Error object of the exs reader and the folder rewrite.
foundation::Error exsError(int code, const std::string& description);

enum ExsErrorCode : int {
    exsErrorUnreadable = 1,
    exsErrorTooLarge = 2,
    exsErrorNotExs = 3,
    exsErrorTruncated = 4,
    exsErrorFolderTooLong = 5,
    exsErrorBadSampleChunk = 6,
};

} // namespace audio
