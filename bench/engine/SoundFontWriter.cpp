/*
 * Builds a SoundFont 2 file in memory and writes it in one go. Bytes appends little-endian
 * integers, fixed-width zero-padded text and RIFF chunks, each chunk made from a finished Bytes
 * body, so the file is put together inside out: the INFO, sample-data and preset-data bodies are
 * filled first, then wrapped in LIST chunks inside one RIFF chunk. writeSoundFont first lays every
 * sample channel out in a Stored list, whose order sets both each channel's frame offset in the
 * sample data and the sample index its instrument zone names.
 */
#include "SoundFontWriter.h"

#include <cstdio>
#include <cstring>

namespace bench {

namespace {
// Little-endian throughout: u16 writes the low byte first and u32 the low half first, so
// u32(0x01020304) appends 04 03 02 01.
class Bytes {
public:
    void u8(uint8_t v) { data.push_back(v); }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v & 0xFF));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v & 0xFFFF));
        u16(static_cast<uint16_t>(v >> 16));
    }
    // Writes exactly length bytes, the string's characters and then zeros: text("EOP", 20) gives
    // three letters and seventeen zeros, and a longer string is cut at length.
    void text(const char* s, size_t length) {
        for (size_t i = 0; i < length; ++i)
            u8(i < std::strlen(s) ? static_cast<uint8_t>(s[i]) : 0);
    }
    void tag(const char* id) { text(id, 4); }
    void append(const Bytes& other) { data.insert(data.end(), other.data.begin(), other.data.end()); }
    // The size field counts the body only; an odd-sized body gets one zero byte after it so the
    // next chunk starts on an even offset.
    void chunk(const char* id, const Bytes& body) {
        tag(id);
        u32(static_cast<uint32_t>(body.data.size()));
        append(body);
        if (body.data.size() % 2) u8(0);
    }
    void list(const char* type, const Bytes& body) {
        Bytes inner;
        inner.tag(type);
        inner.append(body);
        chunk("LIST", inner);
    }
    std::vector<uint8_t> data;
};

// A four-byte record, operation then amount; a negative amount keeps its two's complement bits, so
// -500 is stored as 0xFE0C.
void generator(Bytes& out, uint16_t operation, int16_t amount) {
    out.u16(operation);
    out.u16(static_cast<uint16_t>(amount));
}

constexpr uint16_t initialFilterFc = 8;
constexpr uint16_t initialFilterQ = 9;
constexpr uint16_t modEnvToFilterFc = 11;
constexpr uint16_t pan = 17;
constexpr uint16_t attackModEnv = 26;
constexpr uint16_t releaseVolEnv = 38;
constexpr uint16_t instrumentGenerator = 41;
constexpr uint16_t keyRange = 43;
constexpr uint16_t sampleIdGenerator = 53;
constexpr uint16_t sampleModes = 54;

constexpr uint16_t monoSample = 1, rightSample = 2, leftSample = 4;
// Zero frames after each sample, as the format asks.
constexpr uint32_t guardFrames = 46;

// One stored channel of a sample: where its frames start in the sample data.
struct Stored {
    const std::vector<int16_t>* frames;
    const SoundFontSample* sample;
    // Offset, in frames, of the channel's first frame within the smpl chunk.
    uint32_t start;
    uint16_t type;
    // Index in stored of the other channel of a stereo pair; 0 for a mono sample.
    uint16_t link;
};
} // namespace

// Returns false when the file cannot be opened, is written short or fails to close.
bool writeSoundFont(const std::string& path, const SoundFontBank& bank) {
    Bytes info;
    {
        Bytes version;
        version.u16(2);
        version.u16(1);
        info.chunk("ifil", version);
        Bytes engine;
        engine.text("EMU8000", 8);
        info.chunk("isng", engine);
        Bytes name;
        name.text("Bench", 6);
        info.chunk("INAM", name);
    }

    std::vector<Stored> stored;
    uint32_t next = 0;
    for (const SoundFontSample& sample : bank.samples) {
        const bool stereo = !sample.right.empty();
        const auto index = static_cast<uint16_t>(stored.size());
        // A stereo sample takes two slots, left first; for samples [stereo A, mono B] the slots
        // are A left (start 0, link 1), A right (start len(A)+46, link 0) and B (start
        // 2*len(A)+92, link 0).
        stored.push_back({&sample.left, &sample, next, stereo ? leftSample : monoSample,
                          static_cast<uint16_t>(stereo ? index + 1 : 0)});
        next += static_cast<uint32_t>(sample.left.size()) + guardFrames;
        if (!stereo) continue;
        stored.push_back({&sample.right, &sample, next, rightSample, index});
        next += static_cast<uint32_t>(sample.right.size()) + guardFrames;
    }

    Bytes sdta;
    {
        Bytes smpl;
        // Written in stored order, each channel followed by its zero guard frames, so the starts
        // computed above match the data.
        for (const Stored& channel : stored) {
            for (const int16_t frame : *channel.frames)
                smpl.u16(static_cast<uint16_t>(frame));
            for (uint32_t i = 0; i < guardFrames; ++i)
                smpl.u16(0);
        }
        sdta.chunk("smpl", smpl);
    }

    Bytes pdta;
    {
        Bytes phdr;
        // 38-byte preset records; the terminal EOP record gives bag index 1, one past the preset's
        // only bag.
        phdr.text("Bench", 20);
        phdr.u16(0);
        phdr.u16(0);
        phdr.u16(0);
        phdr.u32(0);
        phdr.u32(0);
        phdr.u32(0);
        phdr.text("EOP", 20);
        phdr.u16(0);
        phdr.u16(0);
        phdr.u16(1);
        phdr.u32(0);
        phdr.u32(0);
        phdr.u32(0);
        pdta.chunk("phdr", phdr);

        Bytes pbag;
        pbag.u16(0);
        pbag.u16(0);
        pbag.u16(1);
        pbag.u16(0);
        pdta.chunk("pbag", pbag);
        Bytes pmod;
        for (int i = 0; i < 10; ++i)
            pmod.u8(0);
        pdta.chunk("pmod", pmod);
        Bytes pgen;
        // The preset's one zone names instrument 0; the zero record after it ends the list.
        generator(pgen, instrumentGenerator, 0);
        generator(pgen, 0, 0);
        pdta.chunk("pgen", pgen);

        // One zone per stored channel: its keys, the shared settings, its pan and its sample.
        Bytes igen, ibag;
        // Counts igen records, so each ibag entry holds the index where its zone's generators
        // begin.
        uint16_t generators = 0;
        const auto add = [&](uint16_t operation, int16_t amount) {
            generator(igen, operation, amount);
            ++generators;
        };
        for (size_t k = 0; k < stored.size(); ++k) {
            const Stored& channel = stored[k];
            ibag.u16(generators);
            ibag.u16(0);
            // Low key in the low byte, high key in the high byte: keys 21 to 23 give 21 | 23 << 8
            // = 5909.
            add(keyRange, static_cast<int16_t>(channel.sample->lowKey | (channel.sample->highKey << 8)));
            if (bank.filterCutoffCents > 0) {
                add(initialFilterFc, bank.filterCutoffCents);
                add(initialFilterQ, bank.filterResonanceCentibels);
            }
            if (bank.modEnvToFilterFcCents != 0) {
                add(modEnvToFilterFc, bank.modEnvToFilterFcCents);
                add(attackModEnv, bank.modEnvAttackTimecents);
            }
            // Left channels pan to -500 and right ones to 500; mono samples stay centred.
            if (channel.type != monoSample) add(pan, channel.type == leftSample ? -500 : 500);
            add(releaseVolEnv, 1200);
            add(sampleModes, 1);
            // The sample index is the zone's position k in stored, which is also its header's
            // position in shdr.
            add(sampleIdGenerator, static_cast<int16_t>(k));
        }
        // A terminal bag pointing one past the last generator, then a zero generator record that
        // ends igen.
        ibag.u16(generators);
        ibag.u16(0);
        generator(igen, 0, 0);

        Bytes inst;
        inst.text("Bench", 20);
        inst.u16(0);
        inst.text("EOI", 20);
        // The terminal EOI record's bag index is the zone count, one past the instrument's last
        // bag.
        inst.u16(static_cast<uint16_t>(stored.size()));
        pdta.chunk("inst", inst);
        pdta.chunk("ibag", ibag);
        Bytes imod;
        for (int i = 0; i < 10; ++i)
            imod.u8(0);
        pdta.chunk("imod", imod);
        pdta.chunk("igen", igen);

        Bytes shdr;
        // 46-byte headers whose start, end and loop points are absolute frame positions in smpl,
        // the loop points offset by the channel's start.
        for (const Stored& channel : stored) {
            shdr.text("Bench", 20);
            shdr.u32(channel.start);
            shdr.u32(channel.start + static_cast<uint32_t>(channel.frames->size()));
            shdr.u32(channel.start + channel.sample->loopStart);
            shdr.u32(channel.start + channel.sample->loopEnd);
            shdr.u32(channel.sample->sampleRate);
            shdr.u8(channel.sample->rootKey);
            shdr.u8(0);
            shdr.u16(channel.link);
            shdr.u16(channel.type);
        }
        // The terminal header: its name and 26 zero bytes make the same 46 bytes.
        shdr.text("EOS", 20);
        for (int i = 0; i < 26; ++i)
            shdr.u8(0);
        pdta.chunk("shdr", shdr);
    }
    Bytes body;
    body.tag("sfbk");
    body.list("INFO", info);
    body.list("sdta", sdta);
    body.list("pdta", pdta);
    Bytes file;
    file.chunk("RIFF", body);

    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(file.data.data(), 1, file.data.size(), out) == file.data.size();
    return std::fclose(out) == 0 && written;
}

} // namespace bench
