/*
 * Turns the chunks of an exs file into an ExsInstrument. read loads the whole file, refusing it
 * when it is unreadable or oversized, and hands the bytes to parse. parse splits the bytes into
 * chunks and decodes each zone, group, sample and parameters chunk at fixed content offsets
 * through an ExsFieldReader. Finally it repairs zone indexes that point outside the samples or
 * groups. Fields that a short chunk lacks come out as the defaults passed to the reader.
 */
#include "audio/units/ExsInstrument.h"

#include "audio/units/ExsChunks.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace audio {

namespace {

// Zone flag bits.
constexpr uint8_t zoneOneShot = 0x01;
constexpr uint8_t zoneFixedPitch = 0x02;
constexpr uint8_t zoneReverse = 0x04;
constexpr uint8_t zoneVelocityRange = 0x08;
constexpr uint8_t loopEnabled = 0x01;

// The content size from which a sample chunk carries its own 256-byte file-name field.
constexpr std::size_t sampleWithFileName = 592;

// Keeps stored bytes in MIDI range, e.g. 200 becomes 127.
int clampNote(int value) {
    return std::clamp(value, 0, 127);
}

ExsZone readZone(const ExsFieldReader& in, const std::string& name) {
    ExsZone zone;
    zone.name = name;
    const uint8_t flags = in.u8(0);
    zone.oneShot = flags & zoneOneShot;
    // The stored bit marks fixed pitch, so pitch tracking is its negation.
    zone.pitchTracking = !(flags & zoneFixedPitch);
    zone.reverse = flags & zoneReverse;
    zone.rootKey = clampNote(in.u8(1, 60));
    zone.fineTune = in.s8(2);
    zone.pan = in.s8(3);
    zone.volume = in.s8(4);
    zone.keyLow = clampNote(in.u8(6, 0));
    zone.keyHigh = clampNote(in.u8(7, 127));
    // Without the velocity-range flag the zone keeps its full 0 to 127 velocity range, whatever
    // bytes 9 and 10 hold.
    if (flags & zoneVelocityRange) {
        zone.velocityLow = clampNote(in.u8(9, 0));
        zone.velocityHigh = clampNote(in.u8(10, 127));
    }
    zone.sampleStart = in.u32(12);
    zone.sampleEnd = in.u32(16);
    zone.loopStart = in.u32(20);
    zone.loopEnd = in.u32(24);
    zone.loopOn = in.u8(33) & loopEnabled;
    zone.coarseTune = in.s8(80);
    // A chunk too short to hold the indexes gives -1, which parse then replaces with the zone's
    // ordinal sample.
    zone.groupIndex = in.s32(88, -1);
    zone.sampleIndex = in.s32(92, -1);
    return zone;
}

ExsGroup readGroup(const ExsFieldReader& in, const std::string& name) {
    ExsGroup group;
    group.name = name;
    group.volume = in.s8(0);
    group.pan = in.s8(1);
    group.velocityLow = clampNote(in.u8(5, 0));
    // A high value of 0 means the range was never set.
    const int velocityHigh = in.u8(6, 127);
    // Example: a stored 0 becomes 127, while 90 stays 90.
    group.velocityHigh = velocityHigh == 0 ? 127 : clampNote(velocityHigh);
    group.releaseTrigger = in.u8(73) == 1;
    group.keyLow = clampNote(in.u8(88, 0));
    const int keyHigh = in.u8(89, 127);
    group.keyHigh = keyHigh == 0 ? 127 : clampNote(keyHigh);
    return group;
}

ExsSample readSample(const ExsFieldReader& in, const ExsChunk& chunk, bool bigEndian) {
    ExsSample sample;
    sample.name = chunk.name;
    sample.frameCount = in.u32(4);
    sample.sampleRate = in.u32(8);
    sample.bitsPerSample = in.u32(12);
    sample.channelCount = in.u32(16);
    // The type code is stored in the file's byte order: little-endian files spell it backwards.
    sample.fileType = in.code(28);
    if (!bigEndian) std::reverse(sample.fileType.begin(), sample.fileType.end());
    sample.folder = in.text(80, 256);
    // 592 is 336 plus 256, the end of the file-name field, so a shorter chunk uses the chunk name.
    sample.fileName = chunk.contentSize >= sampleWithFileName ? in.text(336, 256) : chunk.name;
    if (sample.fileName.empty()) sample.fileName = chunk.name;
    return sample;
}

void readParameters(const ExsFieldReader& in, std::map<int, int>& parameters) {
    const uint32_t count = in.u32(0);
    // The layout is a u32 count followed by count one-byte ids and then count s16 values, 3 bytes
    // per entry; if that block does not fit, nothing is read.
    if (count == 0 || !in.fits(4, std::size_t(count) * 3)) return;
    for (uint32_t i = 0; i < count; ++i) {
        const int id = in.u8(4 + i);
        // Example: with count 2 the ids are at 4 and 5, the values at 6 and 8, and the extended
        // block starts at 10. An id of 0 is skipped, and a later duplicate id overwrites an
        // earlier one.
        if (id != 0) parameters[id] = in.s16(4 + count + 2 * std::size_t(i));
    }
    // Newer files carry ids above 255 as (u16 id, s16 value) records.
    const std::size_t extended = 4 + std::size_t(count) * 3;
    // A missing record count reads as 0, so files without the extended block add nothing.
    const uint32_t records = in.u32(extended);
    // Records are read one by one, and the loop stops at the first record that does not fit in the
    // content.
    for (uint32_t i = 0; i < records && in.fits(extended + 4 + 4 * std::size_t(i), 4); ++i) {
        const std::size_t at = extended + 4 + 4 * std::size_t(i);
        const int id = in.u16(at);
        if (id != 0) parameters[id] = in.s16(at + 2);
    }
}

} // namespace

int ExsInstrument::parameter(int id, int fallback) const {
    const auto found = parameters.find(id);
    return found == parameters.end() ? fallback : found->second;
}

std::optional<ExsInstrument> ExsInstrument::read(const std::string& path, foundation::Error* error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        if (error) *error = exsError(exsErrorUnreadable, "The instrument file " + path + " cannot be read.");
        return std::nullopt;
    }
    // The size is checked before allocating, so an oversized file is never read into memory.
    if (size > exsMaximumFileSize) {
        if (error)
            *error = exsError(exsErrorTooLarge, "The instrument file is too large to be an EXS instrument.");
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(size);
    std::ifstream file(path, std::ios::binary);
    if (!file || !file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) {
        if (error) *error = exsError(exsErrorUnreadable, "The instrument file " + path + " cannot be read.");
        return std::nullopt;
    }
    return parse(bytes, error);
}

std::optional<ExsInstrument> ExsInstrument::parse(std::span<const uint8_t> bytes, foundation::Error* error) {
    const auto list = readExsChunks(bytes, error);
    if (!list) return std::nullopt;

    ExsInstrument instrument;
    // readExsChunks yields at least one chunk, and the first is always of instrument type, so
    // front() names the instrument.
    instrument.name = list->chunks.front().name;
    for (const ExsChunk& chunk : list->chunks) {
        const ExsFieldReader in(bytes, chunk, list->bigEndian);
        switch (chunk.type) {
        case ExsChunk::zone:
            instrument.zones.push_back(readZone(in, chunk.name));
            break;
        case ExsChunk::group:
            instrument.groups.push_back(readGroup(in, chunk.name));
            break;
        case ExsChunk::sample:
            instrument.samples.push_back(readSample(in, chunk, list->bigEndian));
            break;
        case ExsChunk::parameters:
            readParameters(in, instrument.parameters);
            break;
        default:
            break;
        }
    }

    // Indexes count chunks by order of appearance. A zone without a valid sample falls back
    // to the sample of its own ordinal; a group index out of range means no group.
    const int sampleCount = int(instrument.samples.size());
    const int groupCount = int(instrument.groups.size());
    for (std::size_t i = 0; i < instrument.zones.size(); ++i) {
        ExsZone& zone = instrument.zones[i];
        if (zone.sampleIndex < 0 || zone.sampleIndex >= sampleCount)
            zone.sampleIndex = int(i) < sampleCount ? int(i) : -1;
        if (zone.groupIndex < 0 || zone.groupIndex >= groupCount) zone.groupIndex = -1;
    }
    return instrument;
}

} // namespace audio
