/*
 * Splits an exs file into its chunks and reads typed fields out of one chunk's content.
 * readExsChunks checks the first header's magic, byte-order byte and instrument type. It then
 * walks header after header, so that each header and its content lie inside the bytes, and records
 * each chunk's offset, type, size and name. ExsFieldReader then reads integers and text within one
 * recorded chunk's content, in the byte order the list found. It returns fallbacks for fields that
 * do not fit.
 */
#include "audio/units/ExsChunks.h"

#include <algorithm>
#include <cstring>

namespace audio {

namespace {

// Offsets inside each 84-byte header: the magic sits at 16 and the 64-byte name field at 20, while
// the size is read at 4 and the type from byte 3.
constexpr std::size_t magicOffset = 16;
constexpr std::size_t nameOffset = 20;
constexpr std::size_t nameSize = 64;
// Old big-endian files flag every chunk size with this bit.
constexpr uint32_t oldSizeFlag = 0x8000;

// Example: bytes 00 00 01 02 give 258 big-endian and 0x02010000 little-endian.
uint32_t readU32(const uint8_t* p, bool bigEndian) {
    if (bigEndian) return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
}

// The byte order a magic stands for, or nothing when it is no exs magic.
std::optional<bool> magicIsBigEndian(const uint8_t* p) {
    // The little-endian magics are the big-endian ones spelled backwards, as a four-byte code
    // written in the other byte order would be.
    if (std::memcmp(p, "TBOS", 4) == 0 || std::memcmp(p, "JBOS", 4) == 0) return false;
    if (std::memcmp(p, "SOBT", 4) == 0 || std::memcmp(p, "SOBJ", 4) == 0) return true;
    return std::nullopt;
}

// Stops at the first NUL or after size bytes, whichever comes first, so a field with no NUL yields
// all size bytes.
std::string nulTerminated(const uint8_t* p, std::size_t size) {
    std::size_t length = 0;
    while (length < size && p[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(p), length);
}

// Leaves the caller's error untouched when none is passed; the false result lets callers return it
// directly.
bool fail(foundation::Error* error, int code, const std::string& description) {
    if (error) *error = exsError(code, description);
    return false;
}

} // namespace

foundation::Error exsError(int code, const std::string& description) {
    return foundation::Error{"ExsInstrument", code, {}, description};
}

std::optional<ExsChunkList> readExsChunks(std::span<const uint8_t> bytes, foundation::Error* error) {
    if (bytes.size() > exsMaximumFileSize) {
        fail(error, exsErrorTooLarge, "The instrument file is too large to be an EXS instrument.");
        return std::nullopt;
    }
    if (bytes.size() < ExsChunk::headerSize) {
        fail(error, exsErrorNotExs, "The instrument file is too short to be an EXS instrument.");
        return std::nullopt;
    }
    const auto firstOrder = magicIsBigEndian(bytes.data() + magicOffset);
    // Byte 0 must be 0 for a big-endian file and 1 for a little-endian one, and the first chunk
    // must be of instrument type.
    if (!firstOrder || bytes[0] != (*firstOrder ? 0 : 1) || (bytes[3] & 0x0F) != ExsChunk::instrument) {
        fail(error, exsErrorNotExs, "The file is not an EXS instrument.");
        return std::nullopt;
    }

    ExsChunkList list;
    list.bigEndian = *firstOrder;
    // Old sizes are detected once, from the first chunk, and then applied to every chunk.
    const bool oldSizes = readU32(bytes.data() + 4, list.bigEndian) > oldSizeFlag;

    std::size_t offset = 0;
    while (offset < bytes.size()) {
        if (bytes.size() - offset < ExsChunk::headerSize) {
            fail(error, exsErrorTruncated, "The EXS instrument file ends inside a chunk header.");
            return std::nullopt;
        }
        const uint8_t* header = bytes.data() + offset;
        const auto order = magicIsBigEndian(header + magicOffset);
        if (!order || *order != list.bigEndian) {
            fail(error, exsErrorNotExs, "The EXS instrument file holds a damaged chunk.");
            return std::nullopt;
        }
        uint32_t size = readU32(header + 4, list.bigEndian);
        // Example: an old file's stored size 0x8054 becomes a content size of 0x54.
        if (oldSizes && size >= oldSizeFlag) size -= oldSizeFlag;
        // The subtraction cannot wrap because the check above leaves at least headerSize bytes
        // past offset.
        if (size > bytes.size() - offset - ExsChunk::headerSize) {
            fail(error, exsErrorTruncated, "A chunk of the EXS instrument file runs past its end.");
            return std::nullopt;
        }
        list.chunks.push_back(
            ExsChunk{offset, header[3] & 0x0F, size, nulTerminated(header + nameOffset, nameSize)});
        // Content sizes are taken exactly, so the next header starts right after this content;
        // trailing bytes shorter than a header fail above.
        offset += ExsChunk::headerSize + size;
    }
    return list;
}

// The reader keeps a copy of the chunk but only a view of the bytes, so those bytes must outlive
// it.
ExsFieldReader::ExsFieldReader(std::span<const uint8_t> bytes, const ExsChunk& chunk, bool bigEndian)
    : bytes_(bytes), chunk_(chunk), bigEndian_(bigEndian) {}

uint8_t ExsFieldReader::u8(std::size_t field, uint8_t fallback) const {
    return fits(field, 1) ? bytes_[chunk_.contentOffset() + field] : fallback;
}

int8_t ExsFieldReader::s8(std::size_t field, int8_t fallback) const {
    return fits(field, 1) ? static_cast<int8_t>(bytes_[chunk_.contentOffset() + field]) : fallback;
}

uint16_t ExsFieldReader::u16(std::size_t field, uint16_t fallback) const {
    if (!fits(field, 2)) return fallback;
    const uint8_t* p = bytes_.data() + chunk_.contentOffset() + field;
    return bigEndian_ ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

int16_t ExsFieldReader::s16(std::size_t field, int16_t fallback) const {
    // fits is checked again here because u16 would otherwise return its own fallback of 0 rather
    // than this one.
    return fits(field, 2) ? static_cast<int16_t>(u16(field)) : fallback;
}

uint32_t ExsFieldReader::u32(std::size_t field, uint32_t fallback) const {
    return fits(field, 4) ? readU32(bytes_.data() + chunk_.contentOffset() + field, bigEndian_) : fallback;
}

int32_t ExsFieldReader::s32(std::size_t field, int32_t fallback) const {
    return fits(field, 4) ? static_cast<int32_t>(u32(field)) : fallback;
}

// A field starting past the content gives an empty string; otherwise size is clipped to the
// content left, e.g. field 90 with size 256 in 100 content bytes reads at most 10.
std::string ExsFieldReader::text(std::size_t field, std::size_t size) const {
    if (field >= chunk_.contentSize) return {};
    const std::size_t available = std::min(size, chunk_.contentSize - field);
    return nulTerminated(bytes_.data() + chunk_.contentOffset() + field, available);
}

// The four bytes are kept as they are, NULs included, and an empty string means the code did not
// fit.
std::string ExsFieldReader::code(std::size_t field) const {
    if (!fits(field, 4)) return {};
    return std::string(reinterpret_cast<const char*>(bytes_.data() + chunk_.contentOffset() + field), 4);
}

} // namespace audio
