#pragma once

// Writes tiny sound banks for the tests: one program holding a looped 440 Hz sine with its
// root on note 69, as sf2 or as dls.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace sound_bank_fixture {

// 100 frames per cycle at 44 kHz: exactly 440 Hz, so the loop holds whole cycles.
constexpr uint32_t sineRate = 44000;
constexpr uint32_t sineFrames = 4400;

class Bytes {
public:
    std::vector<uint8_t> data;

    Bytes& u8(uint8_t v) {
        data.push_back(v);
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Bytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Bytes& text(const std::string& s, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            u8(i < s.size() ? uint8_t(s[i]) : 0);
        return *this;
    }
    Bytes& append(const Bytes& other) {
        data.insert(data.end(), other.data.begin(), other.data.end());
        return *this;
    }
    // A RIFF chunk (padded to even length) around content.
    Bytes& chunk(const char* id, const Bytes& content) {
        text(id, 4).u32(uint32_t(content.data.size())).append(content);
        if (content.data.size() % 2) u8(0);
        return *this;
    }
    Bytes& list(const char* kind, const Bytes& content) {
        Bytes inner;
        inner.text(kind, 4).append(content);
        return chunk("LIST", inner);
    }
};

inline Bytes sineSamples(uint32_t padding = 0) {
    Bytes pcm;
    for (uint32_t i = 0; i < sineFrames + padding; ++i) {
        const double v = i < sineFrames ? 0.5 * std::sin(2.0 * M_PI * double(i) / 100.0) : 0.0;
        pcm.u16(uint16_t(int16_t(std::lround(v * 32767.0))));
    }
    return pcm;
}

inline void save(const std::string& path, const char* form, const Bytes& content) {
    Bytes inner;
    inner.text(form, 4).append(content);
    Bytes riff;
    riff.chunk("RIFF", inner);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(riff.data.data()), std::streamsize(riff.data.size()));
}

// One preset of a test bank: its program number in bank 0 and the note at which its sine sounds
// 440 Hz (a root of 57 plays every note an octave higher than a root of 69).
struct Sf2Program {
    uint16_t program;
    uint16_t rootKey = 69;
};

// A SoundFont 2 bank with one preset per entry, each playing the sine through an instrument of
// its own with the preset's root key.
inline void writeSf2(const std::string& path, const std::vector<Sf2Program>& programs) {
    Bytes info, sdta, pdta;
    info.chunk("ifil", Bytes().u16(2).u16(1))
        .chunk("isng", Bytes().text("EMU8000", 8))
        .chunk("INAM", Bytes().text("Sine", 6));
    sdta.chunk("smpl", sineSamples(46));

    const auto count = uint16_t(programs.size());
    constexpr uint16_t instrumentGenerators = 3;
    Bytes phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
    for (uint16_t i = 0; i < count; ++i) {
        const std::string name = "Sine " + std::to_string(programs[i].program);
        phdr.text(name, 20).u16(programs[i].program).u16(0).u16(i).u32(0).u32(0).u32(0);
        pbag.u16(i).u16(0);
        pgen.u16(41).u16(i); // instrument i
        inst.text(name, 20).u16(i);
        ibag.u16(uint16_t(i * instrumentGenerators)).u16(0);
        igen.u16(54).u16(1);                   // loop continuously
        igen.u16(58).u16(programs[i].rootKey); // root key
        igen.u16(53).u16(0);                   // sample 0
    }
    phdr.text("EOP", 20).u16(0).u16(0).u16(count).u32(0).u32(0).u32(0);
    pbag.u16(count).u16(0);
    pmod.text("", 10);
    pgen.u16(0).u16(0); // terminal
    inst.text("EOI", 20).u16(count);
    ibag.u16(uint16_t(count * instrumentGenerators)).u16(0);
    imod.text("", 10);
    igen.u16(0).u16(0); // terminal
    shdr.text("Sine", 20).u32(0).u32(sineFrames).u32(100).u32(4300).u32(sineRate).u8(69).u8(0).u16(0).u16(1);
    shdr.text("EOS", 20).u32(0).u32(0).u32(0).u32(0).u32(0).u8(0).u8(0).u16(0).u16(0);
    pdta.chunk("phdr", phdr).chunk("pbag", pbag).chunk("pmod", pmod).chunk("pgen", pgen);
    pdta.chunk("inst", inst).chunk("ibag", ibag).chunk("imod", imod).chunk("igen", igen).chunk("shdr", shdr);

    Bytes body;
    body.list("INFO", info).list("sdta", sdta).list("pdta", pdta);
    save(path, "sfbk", body);
}

// A SoundFont 2 bank with preset `program` in bank 0.
inline void writeSf2(const std::string& path, uint16_t program = 0) {
    writeSf2(path, std::vector<Sf2Program>{{program}});
}

// A DLS level 1 collection with one melodic instrument, program `program` in bank 0.
inline void writeDls(const std::string& path, uint32_t program = 0) {
    Bytes rgn, region, regions, instrumentBody, instruments, wave, pool;
    Bytes wsmp;
    wsmp.u32(20).u16(69).u16(0).u32(0).u32(0).u32(1).u32(16).u32(0).u32(100).u32(4200);
    region.chunk("rgnh", Bytes().u16(0).u16(127).u16(0).u16(127).u16(0).u16(0));
    region.chunk("wsmp", wsmp);
    region.chunk("wlnk", Bytes().u16(0).u16(0).u32(1).u32(0));
    regions.list("rgn ", region);
    instrumentBody.chunk("insh", Bytes().u32(1).u32(0).u32(program));
    instrumentBody.list("lrgn", regions);
    instruments.list("ins ", instrumentBody);

    wave.chunk("fmt ", Bytes().u16(1).u16(1).u32(sineRate).u32(sineRate * 2).u16(2).u16(16));
    wave.chunk("data", sineSamples());
    pool.list("wave", wave);

    Bytes body;
    body.chunk("colh", Bytes().u32(1));
    body.list("lins", instruments);
    body.chunk("ptbl", Bytes().u32(8).u32(1).u32(0));
    body.list("wvpl", pool);
    body.list("INFO", Bytes().chunk("INAM", Bytes().text("Sine", 6)));
    save(path, "DLS ", body);
}

} // namespace sound_bank_fixture
