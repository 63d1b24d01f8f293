/*
 * Tests rewriteExsSampleFolders on fixture-built EXS files. On success it overwrites the folder
 * field of every sample chunk in place, pads the field with NUL bytes and leaves every other byte
 * alone. On failure it returns an error and leaves the bytes unchanged. A file written in each
 * byte order and with awkward names is parsed back with ExsInstrument to check the result.
 */
#include "audio/units/ExsFolderRewrite.h"

#include "audio/units/ExsInstrument.h"

#include "tests/TestSupport/ExsFixture.h"

#include <gtest/gtest.h>

using exs_fixture::File;
using exs_fixture::Order;

namespace {

// The 40-byte folder written into every sample.
const std::string prepared = "FixedPath/Sounds/My Kit/FixedPathSamples";

// Every byte outside the folder fields of the sample chunks.
std::vector<uint8_t> outsideFolders(std::vector<uint8_t> bytes, const File& f) {
    // Sample chunks follow the header, the zones and the groups. Each erase of a sample's 256-byte
    // folder field, at chunk bytes 164 to 420, shifts the rest back by 256. That is why the offset
    // moves on by the chunk size, 84 + contentSize, minus 256.
    std::size_t offset = 124 + 188 * f.zones.size() + 180 * f.groups.size();
    for (const auto& s : f.samples) {
        bytes.erase(bytes.begin() + std::ptrdiff_t(offset + 164),
                    bytes.begin() + std::ptrdiff_t(offset + 420));
        offset += 84 + s.contentSize - 256;
    }
    return bytes;
}

} // namespace

TEST(ExsFolderRewrite, ReplacesTheFolderOfEverySampleAndNothingElse) {
    struct Case {
        const char* label;
        Order order;
        std::string firstFolder;
        std::string zoneName;
        std::string type;
    };
    // An empty folder, "EVA" inside names and key numbers 47 and 58 ('/' and ':') once
    // sent a byte scan into other chunks.
    for (const Case& c : {Case{"plain", Order::little, "/Users/me/Samples/Piano", "a", "WAVE"},
                          Case{"empty folder", Order::little, "", "a", "WAVE"},
                          Case{"EVA in a zone name", Order::little, "/x", "MEDIEVAL/", "WAVE"},
                          Case{"aiff", Order::little, "Volume:Samples:Kit", "a", "AIFF"},
                          Case{"big-endian", Order::big, "/Users/me", "a", "WAVE"},
                          Case{"old big-endian", Order::oldBig, "/Users/me", "a", "WAVE"}}) {
        File f;
        f.order = c.order;
        f.zones[0].name = c.zoneName;
        f.zones[0].keyLow = 47;
        f.zones[0].keyHigh = 58;
        f.samples[0].folder = c.firstFolder;
        f.samples[0].type = c.type;
        exs_fixture::Sample b;
        b.name = b.fileName = "b.wav";
        // A 217-byte folder, longer than the prepared one, lets the test check that its tail is
        // cleared.
        b.folder = "/Volumes/Library/" + std::string(200, 'z');
        b.contentSize = 600;
        f.samples.push_back(b);
        const auto original = f.bytes();
        auto bytes = original;

        // A false result means no error was returned.
        EXPECT_FALSE(audio::rewriteExsSampleFolders(bytes, prepared)) << c.label;

        ASSERT_EQ(bytes.size(), original.size()) << c.label;
        // Comparing the bytes with all folder fields removed proves nothing outside those fields
        // changed.
        EXPECT_EQ(outsideFolders(bytes, f), outsideFolders(original, f)) << c.label;
        const auto instrument = audio::ExsInstrument::parse(bytes);
        ASSERT_TRUE(instrument) << c.label;
        for (const auto& sample : instrument->samples)
            EXPECT_EQ(sample.folder, prepared) << c.label;
        EXPECT_EQ(instrument->samples[1].fileName, "b.wav") << c.label;
        // The field is NUL-padded to its end: no leftover of the longer old folder.
        const std::size_t second = 124 + 188 + 180 + 84 + 592;
        for (std::size_t i = second + 164 + prepared.size(); i < second + 420; ++i)
            ASSERT_EQ(bytes[i], 0) << c.label << " at " << i;
    }
}

// Each refused input must produce an error with a description and leave the buffer byte for byte
// as it was.
TEST(ExsFolderRewrite, RefusesWhatItCannotRewriteAndLeavesTheBytes) {
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        std::string folder;
    };
    File shortSample;
    shortSample.samples[0].contentSize = 300;
    const auto whole = File{}.bytes();
    const std::vector<uint8_t> truncated(whole.begin(), whole.end() - 10);
    // 256 bytes does not fit the folder field, while 255 does in the next test. A content size of
    // 300 gives a chunk of 384 bytes, which ends before the field's end at byte 420.
    for (Case c : {Case{"folder of 256 bytes", File{}.bytes(), std::string(256, 'f')},
                   Case{"not an exs file", std::vector<uint8_t>(500, 'E'), prepared},
                   Case{"truncated file", truncated, prepared},
                   Case{"sample chunk without a folder field", shortSample.bytes(), prepared}}) {
        const auto original = c.bytes;
        const auto error = audio::rewriteExsSampleFolders(c.bytes, c.folder);
        ASSERT_TRUE(error) << c.label;
        EXPECT_FALSE(error->localizedDescription.empty()) << c.label;
        EXPECT_EQ(c.bytes, original) << c.label;
    }
}

TEST(ExsFolderRewrite, AcceptsAFolderOfExactly255Bytes) {
    auto bytes = File{}.bytes();
    const std::string folder(255, 'f');
    EXPECT_FALSE(audio::rewriteExsSampleFolders(bytes, folder));
    // The rewritten folder reads back at its full 255 bytes.
    EXPECT_EQ(audio::ExsInstrument::parse(bytes)->samples[0].folder, folder);
}
