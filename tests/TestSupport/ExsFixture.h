/*
 * Builds exs instrument files as byte vectors for tests. A File holds a header name, zones,
 * groups, samples, optional parameters and extra chunks, and bytes() writes them in that order,
 * each as an 84-byte chunk header followed by its content. Every multi-byte field goes through
 * put32 or put16, so the chosen Order flips all of them together. The defaults give one zone, one
 * group and one sample, which a test changes to reach its case.
 */
#pragma once

// Builds small exs instrument files in memory for the tests.

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace exs_fixture {

// little writes fields low byte first; big and oldBig write them high byte first, and oldBig also
// sets 0x80 in each chunk's type byte and 0x8000 in its size.
enum class Order { little, big, oldBig };

// One zone's settings, each written at a fixed offset of a 104-byte content; bytes left unset stay
// zero.
struct Zone {
    std::string name = "a";
    uint8_t flags = 0x08;
    uint8_t root = 60;
    int8_t fine = 0;
    int8_t pan = 0;
    int8_t volume = 0;
    uint8_t keyLow = 0;
    uint8_t keyHigh = 127;
    uint8_t velocityLow = 1;
    uint8_t velocityHigh = 127;
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    bool loop = false;
    int8_t coarse = 0;
    int32_t group = 0;
    int32_t sample = 0;
};

struct Group {
    std::string name = "G";
    int8_t volume = 0;
    uint8_t velocityHigh = 127;
    uint8_t keyLow = 0;
    uint8_t keyHigh = 127;
};

struct Sample {
    std::string name = "a.wav";
    uint32_t frames = 0;
    uint32_t rate = 44100;
    uint32_t channels = 1;
    std::string folder;
    std::string fileName = "a.wav";
    uint32_t contentSize = 592;
    std::string type = "WAVE";
};

struct Unknown {
    int type = 8;
    uint32_t size = 4;
};

class File {
public:
    Order order = Order::little;
    bool typeFlag40 = false;
    std::string name = "Test";
    std::vector<Zone> zones{Zone{}};
    std::vector<Group> groups{Group{}};
    std::vector<Sample> samples{Sample{}};
    // Parameter id to value, written in ascending id order because the map sorts by id; each id is
    // stored as a single byte.
    std::map<int, int16_t> parameters;
    std::vector<Unknown> unknowns;
    // Bytes left after the NUL of every chunk name.
    std::string nameLeftovers;

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out;
        std::vector<uint8_t> c(40);
        put32(c, 4, uint32_t(zones.size()));
        put32(c, 8, uint32_t(groups.size()));
        put32(c, 12, uint32_t(samples.size()));
        // The header's fourth field is a flag: 1 when a parameters chunk follows, 0 otherwise.
        put32(c, 16, parameters.empty() ? 0 : 1);
        chunk(out, 0, name, c);
        for (const Zone& z : zones) {
            std::vector<uint8_t> b(104);
            b[0] = z.flags;
            b[1] = z.root;
            b[2] = uint8_t(z.fine);
            b[3] = uint8_t(z.pan);
            b[4] = uint8_t(z.volume);
            b[6] = z.keyLow;
            b[7] = z.keyHigh;
            b[9] = z.velocityLow;
            b[10] = z.velocityHigh;
            put32(b, 12, z.start);
            put32(b, 16, z.end);
            put32(b, 20, z.loopStart);
            put32(b, 24, z.loopEnd);
            b[33] = z.loop ? 1 : 0;
            b[80] = uint8_t(z.coarse);
            put32(b, 88, uint32_t(z.group));
            put32(b, 92, uint32_t(z.sample));
            chunk(out, 1, z.name, b);
        }
        for (const Group& g : groups) {
            std::vector<uint8_t> b(96);
            b[0] = uint8_t(g.volume);
            b[6] = g.velocityHigh;
            b[32] = 0x80;
            b[35] = 0x80;
            b[38] = 80;
            b[39] = 140;
            put32(b, 80, 0xFFFFFFFF);
            b[88] = g.keyLow;
            b[89] = g.keyHigh;
            chunk(out, 2, g.name, b);
        }
        for (const Sample& s : samples) {
            // A smaller contentSize drops fields below: the folder needs at least 336 bytes and
            // the file name at least 592.
            std::vector<uint8_t> b(s.contentSize);
            put32(b, 0, 44);
            put32(b, 4, s.frames);
            put32(b, 8, s.rate);
            put32(b, 12, 16);
            put32(b, 16, s.channels);
            put32(b, 20, s.channels);
            // The type characters go in text order for big-endian files and reversed for little
            // ones, so "WAVE" is written as "EVAW".
            for (int i = 0; i < 4; ++i)
                b[28 + i] = uint8_t(s.type[bigEndian() ? i : 3 - i]);
            put32(b, 32, 44 + s.frames * 2);
            if (b.size() >= 336) std::memcpy(b.data() + 80, s.folder.data(), s.folder.size());
            if (b.size() >= 592) std::memcpy(b.data() + 336, s.fileName.data(), s.fileName.size());
            chunk(out, 3, s.name, b);
        }
        if (!parameters.empty()) {
            std::vector<uint8_t> b(304);
            put32(b, 0, 100);
            int slot = 0;
            // Ids fill one byte each from offset 4 and values two bytes each from offset 104, slot
            // by slot.
            for (const auto& [id, value] : parameters) {
                b[4 + slot] = uint8_t(id);
                put16(b, 104 + 2 * slot, uint16_t(value));
                ++slot;
            }
            chunk(out, 4, "Parameters", b);
        }
        for (const Unknown& u : unknowns)
            chunk(out, u.type, "", std::vector<uint8_t>(u.size));
        return out;
    }

private:
    bool bigEndian() const { return order != Order::little; }

    // For 0x01020304, little order writes 04 03 02 01 and big order writes 01 02 03 04.
    void put32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) const {
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(v >> (bigEndian() ? 24 - 8 * i : 8 * i));
    }
    void put16(std::vector<uint8_t>& b, std::size_t at, uint16_t v) const {
        b[at + (bigEndian() ? 0 : 1)] = uint8_t(v >> 8);
        b[at + (bigEndian() ? 1 : 0)] = uint8_t(v);
    }

    void chunk(std::vector<uint8_t>& out, int type, const std::string& chunkName,
               const std::vector<uint8_t>& content) const {
        std::vector<uint8_t> h(84);
        h[0] = bigEndian() ? 0 : 1;
        h[1] = 1;
        h[3] = uint8_t(type | (typeFlag40 ? 0x40 : 0) | (order == Order::oldBig ? 0x80 : 0));
        put32(h, 4, uint32_t(content.size()) | (order == Order::oldBig ? 0x8000 : 0));
        std::memcpy(h.data() + 16, bigEndian() ? "SOBT" : "TBOS", 4);
        // The name is cut to 63 bytes; the header is zero-filled, so the byte after the name is
        // its terminating NUL.
        std::memcpy(h.data() + 20, chunkName.data(), std::min<std::size_t>(chunkName.size(), 63));
        // Leftovers go right after that NUL, and only when name, NUL and leftovers fit in the 64
        // bytes from offset 20; otherwise they are dropped.
        if (!nameLeftovers.empty() && chunkName.size() + 1 + nameLeftovers.size() <= 64)
            std::memcpy(h.data() + 20 + chunkName.size() + 1, nameLeftovers.data(), nameLeftovers.size());
        out.insert(out.end(), h.begin(), h.end());
        out.insert(out.end(), content.begin(), content.end());
    }
};

} // namespace exs_fixture
