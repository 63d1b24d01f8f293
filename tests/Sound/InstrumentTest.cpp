/*
 * Tests how Instrument::fromPath turns a folder or file into an instrument. The type comes from
 * the data files found, and the title and other values come from an optional instrument.json
 * descriptor, with defaults for anything missing. Paths may be relative or contain the
 * ${documents} and ${bundle} placeholders. Descriptor values are read according to their JSON
 * kind, and bad input either falls back to defaults or yields no instrument. Presets persist
 * through UserDefaults, keyed by title.
 */
#include <gtest/gtest.h>

#include "Sound/Instrument.h"
#include "tests/TestSupport/Sound/SoundFixture.h"

using namespace tessaly;

using InstrumentTest = SoundFixture;

TEST_F(InstrumentTest, SampleFolderWithoutDescriptorTakesItsFolderName) {
    // With no descriptor, the folder name becomes the title, with underscores turned into spaces.
    // The range spans 0 to 127, which holds 75 white keys.
    inDocuments("My_Piano/60.wav");
    auto instrument = Instrument::fromPath(documents + "/My_Piano");
    ASSERT_TRUE(instrument);
    EXPECT_EQ(instrument->title, "My Piano");
    EXPECT_EQ(instrument->type, InstrumentType::samples);
    EXPECT_EQ(instrument->range, (InstrumentRange{0, 127}));
    EXPECT_EQ(instrument->whiteKeyCount, 75);
    EXPECT_EQ(instrument->directory, documents + "/My_Piano");
    EXPECT_EQ(instrument->instrumentDataPath, std::nullopt);
    EXPECT_EQ(instrument->details, "");
    EXPECT_FALSE(instrument->sustainHighNotes);
    EXPECT_EQ(instrument->preset, 0);
    EXPECT_EQ(instrument->imageURL, std::nullopt);
}

TEST_F(InstrumentTest, DescriptorGivesRangeTitleDetailsAndSustain) {
    inDocuments("Grand/60.wav");
    // The descriptor lies one folder down, in meta, and is still found. details takes precedence
    // over description, and a descriptor title also has its underscores replaced.
    inDocuments("Grand/meta/instrument.json", R"({"range": {"from": 21, "to": 108}, "title": "Bright_Grand",
        "details": "Concert grand", "description": "ignored", "sustain_high_notes": "Yes"})");
    // The ${documents} placeholder is expanded, and the trailing slash does not carry into
    // directory.
    auto instrument = Instrument::fromPath("${documents}/Grand/");
    ASSERT_TRUE(instrument);
    EXPECT_EQ(instrument->title, "Bright Grand");
    EXPECT_EQ(instrument->range, (InstrumentRange{21, 108}));
    EXPECT_EQ(instrument->whiteKeyCount, 52);
    EXPECT_EQ(instrument->details, "Concert grand");
    EXPECT_TRUE(instrument->sustainHighNotes);
    EXPECT_EQ(instrument->directory, documents + "/Grand");
}

TEST_F(InstrumentTest, DescriptorValuesAreReadByTheirKind) {
    struct Case {
        const char* json;
        const char* title;
        const char* details;
        bool sustain;
        InstrumentRange range;
    };
    // Values of the wrong kind are ignored: a numeric title leaves the folder name, and non-string
    // details fall through to description, which prints numbers and booleans as text (2.0 as 2).
    // sustain_high_notes accepts 1, Yes or T, but not on or 0.0. A from of 20.9 truncates to 20, a
    // string to is ignored, and false and true read as 0 and 1. Broken JSON, or a top level that
    // is not an object, keeps every default.
    const Case cases[] = {
        {R"({"title": 5, "description": 5})", "Kit", "5", false, {0, 127}},
        {R"({"details": 7, "description": true})", "Kit", "true", false, {0, 127}},
        {R"({"description": 2.0})", "Kit", "2", false, {0, 127}},
        {R"({"description": -2.5})", "Kit", "-2.5", false, {0, 127}},
        {R"({"sustain_high_notes": 1})", "Kit", "", true, {0, 127}},
        {R"({"sustain_high_notes": "on"})", "Kit", "", false, {0, 127}},
        {R"({"sustain_high_notes": "T"})", "Kit", "", true, {0, 127}},
        {R"({"sustain_high_notes": 0.0})", "Kit", "", false, {0, 127}},
        {R"({"range": {"from": 20.9, "to": "100"}})", "Kit", "", false, {20, 127}},
        {R"({"range": {"from": false, "to": true}})", "Kit", "", false, {0, 1}},
        {R"({"range": [1, 2], "description": {"a": 1}})", "Kit", "", false, {0, 127}},
        {R"({"range": {"from": -128, "to": 255}})", "Kit", "", false, {-128, 255}},
        {"{ broken", "Kit", "", false, {0, 127}},
        {"[1, 2, 3]", "Kit", "", false, {0, 127}},
    };
    inDocuments("Kit/60.wav");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Each case overwrites the same descriptor, so every reading starts from that case's JSON
        // alone.
        inDocuments("Kit/instrument.json", c.json);
        auto instrument = Instrument::fromPath(documents + "/Kit");
        ASSERT_TRUE(instrument);
        EXPECT_EQ(instrument->title, c.title);
        EXPECT_EQ(instrument->details, c.details);
        EXPECT_EQ(instrument->sustainHighNotes, c.sustain);
        EXPECT_EQ(instrument->range, c.range);
    }
}

TEST_F(InstrumentTest, ImpossibleRangesGiveNoInstrument) {
    inDocuments("Kit/60.wav");
    // The previous test accepts bounds from -128 to 255. A from above to, a bound beyond those
    // limits, or a number too large for an integer rejects the instrument outright rather than
    // falling back.
    for (const char* json :
         {R"({"range": {"from": 80, "to": 20}})", R"({"range": {"from": -129}})", R"({"range": {"to": 256}})",
          R"({"range": {"from": 1e30}})", R"({"range": {"from": 18446744073709551615}})",
          R"({"range": {"to": -1e300}})"}) {
        inDocuments("Kit/instrument.json", json);
        EXPECT_FALSE(Instrument::fromPath(documents + "/Kit")) << json;
    }
}

TEST_F(InstrumentTest, DataFilesDecideTheType) {
    inDocuments("Banks/sub/Bank_One.sf2");
    inDocuments("Banks/other.dls");
    inDocuments("Downloads/gm.dls");
    inDocuments("Sampler/strings.exs");
    inDocuments("Sampler/samples/60.wav");
    struct Case {
        std::string path;
        InstrumentType type;
        std::optional<std::string> data;
        std::string directory;
        std::string title;
    };
    // Banks holds its bank one level down, beside other.dls, and becomes an sf2 instrument. A
    // folder path is its own directory, while a file path takes its parent folder as directory.
    const Case cases[] = {
        {documents + "/Banks", InstrumentType::sf2, documents + "/Banks/sub/Bank_One.sf2",
         documents + "/Banks", "Bank One"},
        {documents + "/Banks/other.dls", InstrumentType::dls, documents + "/Banks/other.dls",
         documents + "/Banks", "other"},
        {documents + "/Downloads", InstrumentType::dls, documents + "/Downloads/gm.dls",
         documents + "/Downloads", "gm"},
        {documents + "/Sampler", InstrumentType::exs24, documents + "/Sampler/strings.exs",
         documents + "/Sampler", "strings"},
        // A sample file stands for the samples of its own folder.
        {documents + "/Sampler/samples/60.wav", InstrumentType::samples, std::nullopt,
         documents + "/Sampler/samples", "samples"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto instrument = Instrument::fromPath(c.path);
        ASSERT_TRUE(instrument);
        EXPECT_EQ(instrument->type, c.type);
        EXPECT_EQ(instrument->instrumentDataPath, c.data);
        EXPECT_EQ(instrument->directory, c.directory);
        EXPECT_EQ(instrument->title, c.title);
    }
}

TEST_F(InstrumentTest, PathsWithoutAnInstrumentGiveNone) {
    inDocuments("Take.mid");
    inDocuments("Empty/readme.txt");
    inDocuments("Nested/inner/60.wav");
    // Nested gives nothing because its sample lies a level below, whereas a bank one level down is
    // found, as with Banks.
    for (const std::string& path : {documents + "/Take.mid", documents + "/Empty", documents + "/missing",
                                    documents + "/Nested", documents + "/Empty/readme.txt"}) {
        EXPECT_FALSE(Instrument::fromPath(path)) << path;
    }
}

TEST_F(InstrumentTest, DescriptorsTooDeepOrTooLargeCountAsUnreadable) {
    // The 100000 levels of nesting and the 300 KiB string each make a descriptor count as
    // unreadable. The folder name and the full range are used instead of the titles inside.
    const std::string deep =
        R"({"title": "Deep", "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    const std::string large = R"({"title": "Large", "x": ")" + std::string(300 * 1024, 'x') + "\"}";
    inDocuments("My_Deep/60.wav");
    inDocuments("My_Deep/instrument.json", deep);
    inDocuments("My_Large/60.wav");
    inDocuments("My_Large/instrument.json", large);
    for (const auto& [folder, title] : {std::pair{"My_Deep", "My Deep"}, std::pair{"My_Large", "My Large"}}) {
        auto instrument = Instrument::fromPath(documents + "/" + folder);
        ASSERT_TRUE(instrument) << folder;
        EXPECT_EQ(instrument->title, title);
        EXPECT_EQ(instrument->range, (InstrumentRange{0, 127}));
    }
}

TEST_F(InstrumentTest, ARelativePathIsTakenFromTheWorkingFolder) {
    inDocuments("Bank/Bank.sf2");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(documents);
    auto instrument = Instrument::fromPath("Bank/Bank.sf2");
    // The working folder is restored before any assertion, because a failing ASSERT returns at
    // once and would leave it changed for later tests.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(instrument);
    EXPECT_EQ(instrument->directory, documents + "/Bank");
    EXPECT_EQ(instrument->instrumentDataPath, documents + "/Bank/Bank.sf2");
}

TEST_F(InstrumentTest, InstrumentLyingInAScanRootBorrowsNoDescriptorOrPicture) {
    inDocuments("Other/instrument.json", R"({"title": "Borrowed"})");
    inDocuments("Other/picture.jpg");
    // A loose bank directly in documents takes documents as its directory. It borrows neither the
    // descriptor nor the picture from the sibling folder Other.
    std::string bank = inDocuments("Loose_Bank.dls");
    auto instrument = Instrument::fromPath(bank);
    ASSERT_TRUE(instrument);
    EXPECT_EQ(instrument->title, "Loose Bank");
    EXPECT_EQ(instrument->directory, documents);
    EXPECT_EQ(instrument->imageURL, std::nullopt);

    inDocuments("60.wav");
    auto documentsItself = Instrument::fromPath(documents + "/60.wav");
    ASSERT_TRUE(documentsItself);
    EXPECT_EQ(documentsItself->type, InstrumentType::samples);
    // A sample lying in documents itself stands for that folder and takes its name as the title.
    EXPECT_EQ(documentsItself->title, "Documents");
    EXPECT_EQ(documentsItself->directory, documents);

    inBundle("Instruments/Grand Piano/instrument.json", R"({"title": "Grand Piano"})");
    // Likewise, a bank loose in the bundle's Instruments folder keeps its own name, despite Grand
    // Piano's descriptor nearby.
    auto organ = Instrument::fromPath(inBundle("Instruments/Organ.sf2"));
    ASSERT_TRUE(organ);
    EXPECT_EQ(organ->title, "Organ");
}

TEST_F(InstrumentTest, ImageIsFoundByDescriptorOrByTheFirstPicture) {
    inDocuments("Pics/60.wav");
    inDocuments("Pics/b.png");
    inDocuments("Pics/z/a.jpg");
    // Without a descriptor, pictures are also searched for in subfolders, so z/a.jpg wins over
    // Pics/b.png.
    auto instrument = Instrument::fromPath(documents + "/Pics");
    ASSERT_TRUE(instrument);
    EXPECT_EQ(instrument->imageURL, documents + "/Pics/z/a.jpg") << "a jpg comes before any png";

    inBundle("Instruments/Grand Piano/60.wav");
    inBundle("Instruments/Grand Piano/piano.png");
    inBundle("Instruments/secret.png");
    struct Case {
        const char* image;
        std::optional<std::string> url;
    };
    // A descriptor image may name a file inside the instrument's folder or a web address. A
    // missing file, any path containing .. (even one leading back into the same folder), a
    // malformed host and a bare scheme all give no image.
    const Case cases[] = {
        {"piano.png", root / "bundle/Instruments/Grand Piano/piano.png"},
        {"missing.png", std::nullopt},
        {"../secret.png", std::nullopt},
        {"../Grand Piano/piano.png", std::nullopt},
        {"https://example.com/piano.png", "https://example.com/piano.png"},
        {"http://bad host/piano.png", std::nullopt},
        {"http", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        inBundle("Instruments/Grand Piano/instrument.json", std::string(R"({"image": ")") + c.image + "\"}");
        auto grand = Instrument::fromPath("${bundle}/Instruments/Grand Piano");
        ASSERT_TRUE(grand);
        EXPECT_EQ(grand->imageURL, c.url);
    }

    // Once a user descriptor names an image, there is no picture at all, not even the a.jpg found
    // by searching.
    inDocuments("Pics/instrument.json", R"({"image": "b.png"})");
    EXPECT_EQ(Instrument::fromPath(documents + "/Pics")->imageURL, std::nullopt)
        << "only bundled instruments name a picture";
}

TEST_F(InstrumentTest, PresetIsStoredPerTitleAndOutOfRangeReadsAsZero) {
    inDocuments("Bank/gm.sf2");
    auto instrument = Instrument::fromPath(documents + "/Bank");
    ASSERT_TRUE(instrument);
    instrument->preset = 40;
    instrument->savePreset();
    // The key embeds the title, gm from gm.sf2, and a fresh fromPath reads the saved value back.
    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey("preset for instrument gm"), 40);
    EXPECT_EQ(Instrument::fromPath(documents + "/Bank")->preset, 40);

    // The stored values 128, -1 and 1000 are rejected and read back as 0.
    for (int stored : {128, -1, 1000}) {
        foundation::UserDefaults::standard().setInteger(presetKey("gm"), stored);
        EXPECT_EQ(Instrument::fromPath(documents + "/Bank")->preset, 0) << stored;
    }
}

TEST_F(InstrumentTest, InstrumentsAreEqualByTitle) {
    inDocuments("A/60.wav");
    inDocuments("B/60.wav");
    inDocuments("B/instrument.json", R"({"title": "A"})");
    auto a = Instrument::fromPath(documents + "/A");
    auto b = Instrument::fromPath(documents + "/B");
    ASSERT_TRUE(a && b);
    // Two different folders whose titles agree compare equal. description shows title, range and
    // type.
    EXPECT_TRUE(*a == *b);
    EXPECT_EQ(a->description(), "Instrument(A [0, 127] samples)");
}
