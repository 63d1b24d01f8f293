#include "SoundFontWriter.h"

#include <cstdio>
#include <cstring>

namespace bench {

namespace {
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
    void text(const char* s, size_t length) {
        for (size_t i = 0; i < length; ++i)
            u8(i < std::strlen(s) ? static_cast<uint8_t>(s[i]) : 0);
    }
    void tag(const char* id) { text(id, 4); }
    void append(const Bytes& other) { data.insert(data.end(), other.data.begin(), other.data.end()); }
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

void generator(Bytes& out, uint16_t operation, int16_t amount) {
    out.u16(operation);
    out.u16(static_cast<uint16_t>(amount));
}

constexpr uint16_t initialFilterFc = 8;
constexpr uint16_t initialFilterQ = 9;
constexpr uint16_t modEnvToFilterFc = 11;
constexpr uint16_t attackModEnv = 26;
constexpr uint16_t releaseVolEnv = 38;
constexpr uint16_t instrumentGenerator = 41;
constexpr uint16_t sampleIdGenerator = 53;
constexpr uint16_t sampleModes = 54;
} // namespace

bool writeSoundFont(const std::string& path, const SoundFontSample& sample) {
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

    Bytes sdta;
    {
        Bytes smpl;
        for (const int16_t frame : sample.frames)
            smpl.u16(static_cast<uint16_t>(frame));
        for (int i = 0; i < 46; ++i)
            smpl.u16(0);
        sdta.chunk("smpl", smpl);
    }

    Bytes pdta;
    {
        Bytes phdr;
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
        generator(pgen, instrumentGenerator, 0);
        generator(pgen, 0, 0);
        pdta.chunk("pgen", pgen);

        Bytes inst;
        inst.text("Bench", 20);
        inst.u16(0);
        inst.text("EOI", 20);
        inst.u16(1);
        pdta.chunk("inst", inst);

        Bytes igen;
        uint16_t generators = 0;
        if (sample.filterCutoffCents > 0) {
            generator(igen, initialFilterFc, sample.filterCutoffCents);
            generator(igen, initialFilterQ, sample.filterResonanceCentibels);
            generators += 2;
        }
        if (sample.modEnvToFilterFcCents != 0) {
            generator(igen, modEnvToFilterFc, sample.modEnvToFilterFcCents);
            generator(igen, attackModEnv, sample.modEnvAttackTimecents);
            generators += 2;
        }
        generator(igen, releaseVolEnv, 1200);
        generator(igen, sampleModes, 1);
        generator(igen, sampleIdGenerator, 0);
        generators += 3;
        generator(igen, 0, 0);

        Bytes ibag;
        ibag.u16(0);
        ibag.u16(0);
        ibag.u16(generators);
        ibag.u16(0);
        pdta.chunk("ibag", ibag);
        Bytes imod;
        for (int i = 0; i < 10; ++i)
            imod.u8(0);
        pdta.chunk("imod", imod);
        pdta.chunk("igen", igen);

        Bytes shdr;
        shdr.text("Bench", 20);
        shdr.u32(0);
        shdr.u32(static_cast<uint32_t>(sample.frames.size()));
        shdr.u32(sample.loopStart);
        shdr.u32(sample.loopEnd);
        shdr.u32(sample.sampleRate);
        shdr.u8(sample.rootKey);
        shdr.u8(0);
        shdr.u16(0);
        shdr.u16(1);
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
