/*
 * Tests ExsInstrument::parse on fixture-built files. It checks the zone, group, sample and
 * parameter fields and gets the same model from every byte order and header flag. It also checks
 * how file names are picked by chunk size, that unknown chunks are skipped, and that group and
 * sample indexes are resolved or cleared. Damaged, truncated and missing files must fail with an
 * error or parse without reading outside the bytes, and the folder rewrite must never change the
 * buffer's size.
 */
#include "audio/units/ExsInstrument.h"
#include "audio/units/ExsFolderRewrite.h"

#include "tests/TestSupport/ExsFixture.h"

#include <gtest/gtest.h>

using audio::ExsInstrument;
using exs_fixture::File;
using exs_fixture::Order;

namespace {

// Sets fields away from the fixture defaults, so any field the parser drops or mixes up breaks an
// assertion.
File richFile() {
    File f;
    f.zones[0].root = 57;
    f.zones[0].fine = -12;
    f.zones[0].coarse = 2;
    f.zones[0].pan = -30;
    f.zones[0].volume = -6;
    f.zones[0].keyLow = 50;
    f.zones[0].keyHigh = 64;
    f.zones[0].velocityLow = 10;
    f.zones[0].velocityHigh = 90;
    f.zones[0].end = 1000;
    f.zones[0].loop = true;
    f.zones[0].loopStart = 200;
    f.zones[0].loopEnd = 800;
    f.groups[0].volume = -3;
    f.samples[0].frames = 1000;
    f.samples[0].folder = "/Users/someone/Samples";
    f.parameters = {{7, -6}, {82, 64}, {85, 100}};
    return f;
}

std::optional<ExsInstrument> parse(const File& f, foundation::Error* error = nullptr) {
    const auto bytes = f.bytes();
    return ExsInstrument::parse(bytes, error);
}

} // namespace

TEST(ExsInstrument, ReadsZonesGroupsSamplesAndParameters) {
    const auto instrument = parse(richFile());
    ASSERT_TRUE(instrument);
    EXPECT_EQ(instrument->name, "Test");
    ASSERT_EQ(instrument->zones.size(), 1u);
    const auto& z = instrument->zones[0];
    EXPECT_EQ(z.rootKey, 57);
    EXPECT_EQ(z.fineTune, -12);
    EXPECT_EQ(z.coarseTune, 2);
    EXPECT_EQ(z.pan, -30);
    EXPECT_EQ(z.volume, -6);
    EXPECT_EQ(z.keyLow, 50);
    EXPECT_EQ(z.keyHigh, 64);
    EXPECT_EQ(z.velocityLow, 10);
    EXPECT_EQ(z.velocityHigh, 90);
    EXPECT_EQ(z.sampleEnd, 1000u);
    EXPECT_TRUE(z.loopOn);
    EXPECT_EQ(z.loopStart, 200u);
    EXPECT_EQ(z.loopEnd, 800u);
    EXPECT_TRUE(z.pitchTracking);
    EXPECT_EQ(z.groupIndex, 0);
    EXPECT_EQ(z.sampleIndex, 0);
    ASSERT_EQ(instrument->groups.size(), 1u);
    EXPECT_EQ(instrument->groups[0].volume, -3);
    ASSERT_EQ(instrument->samples.size(), 1u);
    EXPECT_EQ(instrument->samples[0].fileName, "a.wav");
    EXPECT_EQ(instrument->samples[0].folder, "/Users/someone/Samples");
    EXPECT_EQ(instrument->parameter(ExsInstrument::masterVolume, 0), -6);
    EXPECT_EQ(instrument->parameter(ExsInstrument::ampAttack, 0), 64);
    // An absent parameter returns the given fallback, as ampDecay does here.
    EXPECT_EQ(instrument->parameter(ExsInstrument::ampDecay, 5), 5);
}

TEST(ExsInstrument, ByteOrdersAndHeaderFlagsGiveTheSameModel) {
    const auto reference = parse(richFile());
    ASSERT_TRUE(reference);
    struct Case {
        const char* label;
        Order order;
        bool typeFlag40;
    };
    for (const Case& c : {Case{"big-endian", Order::big, false}, Case{"old big-endian", Order::oldBig, false},
                          Case{"0x40 type flag", Order::little, true}}) {
        File f = richFile();
        f.order = c.order;
        f.typeFlag40 = c.typeFlag40;
        foundation::Error error;
        const auto instrument = parse(f, &error);
        ASSERT_TRUE(instrument) << c.label << ": " << error.localizedDescription;
        // Comparing whole models catches differences in any field between the byte orders.
        EXPECT_EQ(*instrument, *reference) << c.label;
    }
}

TEST(ExsInstrument, SampleFileNameByChunkSize) {
    struct Case {
        uint32_t contentSize;
        const char* fileName;
        const char* expected;
    };
    for (const Case& c :
         {Case{336, "ignored.wav", "a.wav"}, Case{592, "b.wav", "b.wav"}, Case{600, "c.wav", "c.wav"}}) {
        File f;
        f.samples[0].contentSize = c.contentSize;
        f.samples[0].fileName = c.fileName;
        const auto instrument = parse(f);
        ASSERT_TRUE(instrument) << c.contentSize;
        EXPECT_EQ(instrument->samples[0].fileName, c.expected) << c.contentSize;
    }
}

TEST(ExsInstrument, SkipsUnknownChunksAndNameLeftovers) {
    File f;
    f.unknowns = {{5, 1372}, {8, 4}, {8, 16}, {0x0A, 33}, {0x0B, 7}};
    // Text left after the name's terminator must not become part of the name.
    f.nameLeftovers = "ne #1";
    const auto instrument = parse(f);
    ASSERT_TRUE(instrument);
    EXPECT_EQ(instrument->name, "Test");
    EXPECT_EQ(instrument->zones.size(), 1u);
    EXPECT_EQ(instrument->zones[0].name, "a");
    EXPECT_EQ(instrument->samples.size(), 1u);
}

TEST(ExsInstrument, ZoneFlagsAndIndexes) {
    File f;
    exs_fixture::Sample b;
    b.name = b.fileName = "b.wav";
    f.samples.push_back(b);
    f.zones[0].flags = 0x02; // fixed pitch, no velocity range
    f.zones[0].velocityLow = 30;
    f.zones[0].velocityHigh = 40;
    f.zones[0].group = -1;
    exs_fixture::Zone second;
    second.group = 7;
    second.sample = -1;
    exs_fixture::Zone third;
    third.sample = 9;
    f.zones.push_back(second);
    f.zones.push_back(third);
    const auto instrument = parse(f);
    ASSERT_TRUE(instrument);
    const auto& zones = instrument->zones;
    ASSERT_EQ(zones.size(), 3u);
    EXPECT_FALSE(zones[0].pitchTracking);
    EXPECT_EQ(zones[0].velocityLow, 0);
    EXPECT_EQ(zones[0].velocityHigh, 127);
    EXPECT_EQ(zones[0].groupIndex, -1);
    // Group 7 does not exist, so the zone gets no group.
    EXPECT_EQ(zones[1].groupIndex, -1) << "a group index out of range means no group";
    EXPECT_EQ(zones[1].sampleIndex, 1) << "sample -1 falls back to the zone's own ordinal";
    // The third zone's ordinal is 2, and only two samples exist, so it has no sample.
    EXPECT_EQ(zones[2].sampleIndex, -1) << "no sample of that ordinal either";
}

TEST(ExsInstrument, DamagedFilesFailWithAnError) {
    const std::vector<uint8_t> good = File{}.bytes();
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"script text", std::vector<uint8_t>(100, 'x')});
    auto truncatedHeader = good;
    truncatedHeader.resize(124 + 188 + 40);
    cases.push_back({"truncated header", truncatedHeader});
    auto truncatedContent = good;
    truncatedContent.pop_back();
    cases.push_back({"chunk past the end", truncatedContent});
    auto badMagic = good;
    // These offsets fall in the chunk after the header, which is the zone chunk.
    badMagic[124 + 16] = 'X';
    cases.push_back({"bad magic in the second chunk", badMagic});
    auto hugeSize = good;
    // Makes the chunk's declared size far larger than the buffer.
    hugeSize[124 + 7] = 0x7F;
    cases.push_back({"huge chunk size", hugeSize});
    auto wrongOrderByte = good;
    wrongOrderByte[0] = 0;
    cases.push_back({"byte order flag against the magic", wrongOrderByte});

    for (const Case& c : cases) {
        foundation::Error error;
        EXPECT_FALSE(ExsInstrument::parse(c.bytes, &error)) << c.label;
        // Every parse failure is reported in the "ExsInstrument" domain.
        EXPECT_EQ(error.domain, "ExsInstrument") << c.label;
        EXPECT_FALSE(error.localizedDescription.empty()) << c.label;
    }
}

TEST(ExsInstrument, MissingFileFailsWithAnError) {
    foundation::Error error;
    EXPECT_FALSE(ExsInstrument::read("/nonexistent/instrument.exs", &error));
    // The error names the path that could not be read.
    EXPECT_NE(error.localizedDescription.find("/nonexistent/instrument.exs"), std::string::npos);
}

TEST(ExsInstrument, DamagedBytesAndEveryTruncationAreHandled) {
    File f;
    f.parameters = {{7, -6}, {85, 40}};
    f.unknowns = {{0x0B, 12}};
    const auto good = f.bytes();
    // Every shortened file, and every byte set to values that upset sizes, counts and
    // indexes: each parses or fails cleanly, and the rewrite either works in place or
    // leaves the bytes alone. The sanitizers catch any read or write outside the bytes.
    for (std::size_t length = 0; length < good.size(); ++length) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + std::ptrdiff_t(length));
        // Only the lack of a crash or an out-of-bounds read is checked here, so the result is
        // ignored.
        ExsInstrument::parse(bytes);
        const auto before = bytes;
        if (audio::rewriteExsSampleFolders(bytes, "FixedPath/Sounds/T/FixedPathSamples")) {
            // When the rewrite refuses a truncated file, the file must be untouched.
            EXPECT_EQ(bytes, before);
        }
    }
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (const uint8_t value : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0x80), uint8_t(0xFF)}) {
            auto bytes = good;
            bytes[at] = value;
            if (const auto instrument = ExsInstrument::parse(bytes)) {
                for (const auto& zone : instrument->zones) {
                    // Any index a parse keeps must lie within its list, so a damaged count can
                    // never make a zone point past the samples or groups.
                    EXPECT_LT(zone.sampleIndex, int(instrument->samples.size()));
                    EXPECT_LT(zone.groupIndex, int(instrument->groups.size()));
                }
            }
            const std::size_t size = bytes.size();
            audio::rewriteExsSampleFolders(bytes, "FixedPath/Sounds/T/FixedPathSamples");
            // Whether it succeeds or fails, the rewrite works in place and never changes the
            // buffer's length.
            EXPECT_EQ(bytes.size(), size);
        }
    }
}
