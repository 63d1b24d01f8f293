/*
 * Tests reading MIDI note numbers from sample file names, and listing a folder's audio files,
 * optionally ordered by nearness to middle C.
 */
#include <gtest/gtest.h>

#include "Sound/SampleFiles.h"
#include "tests/TestSupport/TemporaryDirectory.h"

using namespace tessaly;

TEST(SampleFilesTest, NoteNumberFromFileName) {
    // The expectations follow 12 × (octave + 2) + pitch class, with H read as B: C3 is 60, G8 is
    // 127, and e99 is 12 × 101 + 4 = 1216. Plain numbers pass through unclamped, so -5 and 300
    // stand.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"C3", 60},
        {"C#3", 61},
        {"C3#", 61},
        {"Db3", 61},
        {"c-2", 0},
        {"G8", 127},
        {"A-1", 21},
        {"B3", 71},
        {"H3", 71},
        {"Bb3", 70},
        {"60", 60},
        {"+60", 60},
        {"060", 60},
        {"-5", -5},
        {"300", 300},
        {"Piano_C3_soft", 60},
        {"Piano 60", std::nullopt},
        {"bass b2", 59},
        {"x", std::nullopt},
        {"C--", std::nullopt},
        {"C3-", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"e99", 1216},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(noteNumber(name), expected) << '"' << name << '"';
}

TEST(SampleFilesTest, AudioFilesAreDirectEntriesWithExactAudioExtensions) {
    TemporaryDirectory dir;
    for (const char* name : {"61.wav", "61.WAV", "62.m4a", "63.sd2", "notes.txt", "64", "sub/65.wav"})
        dir.write(name);
    // Only direct entries whose extension matches exactly are counted, so 61.WAV and sub/65.wav
    // are left out.
    auto files = audioFiles(dir.path(), false);
    EXPECT_EQ(files, (std::vector<std::string>{dir / "61.wav", dir / "62.m4a", dir / "63.sd2"}));
    EXPECT_TRUE(audioFiles(dir / "missing", true).empty());
}

TEST(SampleFilesTest, SortedNearestToMiddleCFirstKeepingListingOrderOfTies) {
    TemporaryDirectory dir;
    // Bytewise listing order: 48, 60, 61, 72, x.
    for (const char* name : {"72.wav", "60.wav", "48.wav", "61.wav", "x.wav"})
        dir.write(name);
    // 60 and 61 lie 0 and 1 from middle C. 48 and 72 tie at 12 and keep their listing order, and
    // x, which has no number, ends the list.
    auto files = audioFiles(dir.path(), true);
    EXPECT_EQ(files, (std::vector<std::string>{dir / "60.wav", dir / "61.wav", dir / "48.wav", dir / "72.wav",
                                               dir / "x.wav"}));
}
