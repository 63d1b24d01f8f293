/*
 * Runs the tessaly-probe tool as a child process and checks its standard output, exit status and,
 * for import, its standard error, one subcommand per test. The probe helper runs it through env so
 * that TESSALY_HOME and TESSALY_BUNDLE point into the test's TemporaryDirectory. Files a test
 * writes under root/home or root/bundle are therefore the only settings, documents and instruments
 * the probe sees. Status 0 means success, 1 means an import refused something, and 2 means wrong
 * usage.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/TestSupport/ProcessRun.h"
#include "tests/TestSupport/TemporaryDirectory.h"
#include "tests/tools/ProbePath.h"

using Json = nlohmann::json;

namespace {

// Runs the probe with a private home and bundle; standard error is set aside.
process_run::Outcome probe(const TemporaryDirectory& root, const std::vector<std::string>& arguments) {
    // env sets both variables for the probe alone, so the test process's own environment stays as
    // it was and parallel tests do not share a home.
    std::vector<std::string> command = {"env", "TESSALY_HOME=" + root / "home",
                                        "TESSALY_BUNDLE=" + root / "bundle", probePath()};
    // Arguments follow the probe's path, so they reach the probe and not env.
    command.insert(command.end(), arguments.begin(), arguments.end());
    return process_run::run(command);
}

} // namespace

TEST(ProbeTest, NoteNumberPrintsOneLinePerArgument) {
    TemporaryDirectory root;
    auto result = probe(root, {"note-number", "C3", "C#3", "Db3", "+60", "Piano 60", "bass b2"});
    EXPECT_EQ(result.status, 0);
    // Every argument gives one line, even an unreadable one, and the status stays 0. C3 is 60
    // here, so both spellings of the next key give 61 and b2, one below C3, gives 59. A word
    // before a note name is passed over, but "Piano 60" gives none.
    EXPECT_EQ(result.output, "60\n61\n61\n60\nnone\n59\n");
}

TEST(ProbeTest, AudioFilesListsPathsInLoadOrderWhenSorted) {
    TemporaryDirectory root;
    // Creates the empty files under s/; 61.WAV is in neither expected listing, so an upper-case
    // extension is not taken.
    for (const char* name : {"72.wav", "48.wav", "60.aif", "x.mp3", "61.WAV"})
        root.write("s/" + std::string(name));
    EXPECT_EQ(probe(root, {"audio-files", root / "s"}).output,
              root / "s/48.wav\n" + root / "s/60.aif\n" + root / "s/72.wav\n" + root / "s/x.mp3\n");
    // With --sorted, 60.aif comes first and x.mp3, whose name is no number, stays last.
    EXPECT_EQ(probe(root, {"audio-files", root / "s", "--sorted"}).output,
              root / "s/60.aif\n" + root / "s/48.wav\n" + root / "s/72.wav\n" + root / "s/x.mp3\n");
}

TEST(ProbeTest, InstrumentPrintsEveryFieldOrNone) {
    TemporaryDirectory root;
    root.write("home/Documents/Bank/gm.sf2");
    root.write("home/Documents/Bank/info.json", R"({"title": "GM_Bank", "range": {"from": 21, "to": 108},
        "description": "General MIDI", "sustain_high_notes": true})");
    root.write("home/Documents/Bank/cover.png");
    // ${documents} stands for home/Documents under TESSALY_HOME, as the expected directory shows.
    auto result = probe(root, {"instrument", "${documents}/Bank"});
    ASSERT_EQ(result.status, 0);
    auto json = Json::parse(result.output);
    // The title's underscore shows as a space and from/to become low/high. The keys 21 to 108 hold
    // 52 white keys, and the type comes from the .sf2 file.
    EXPECT_EQ(json, (Json{{"title", "GM Bank"},
                          {"type", "sf2"},
                          {"range", {{"low", 21}, {"high", 108}}},
                          {"whiteKeyCount", 52},
                          {"directory", root / "home/Documents/Bank"},
                          {"instrumentDataPath", root / "home/Documents/Bank/gm.sf2"},
                          {"preset", 0},
                          {"details", "General MIDI"},
                          {"imageURL", root / "home/Documents/Bank/cover.png"},
                          {"sustainHighNotes", true}}));
    // A path that does not exist prints none rather than failing.
    EXPECT_EQ(probe(root, {"instrument", root / "nothing"}).output, "none\n");
}

TEST(ProbeTest, LibraryListsBundleAndDocumentsInstrumentsByTitle) {
    TemporaryDirectory root;
    root.write("bundle/Instruments/Grand Piano/60.wav");
    root.write("home/Documents/organ.sf2");
    root.write("home/Documents/Bass/C2.wav");
    // The titles drop a file's extension, and the list is ordered by title across the bundle and
    // Documents: Bass, Grand Piano, organ. A folder is listed by its own path, not by the sample
    // inside it.
    auto json = Json::parse(probe(root, {"library"}).output);
    EXPECT_EQ(json,
              Json::parse(R"([{"title": "Bass", "path": ")" + root / "home/Documents/Bass" +
                          R"("}, {"title": "Grand Piano", "path": ")" +
                          root / "bundle/Instruments/Grand Piano" + R"("}, {"title": "organ", "path": ")" +
                          root / "home/Documents/organ.sf2" + R"("}])"));
}

TEST(ProbeTest, GeneralMIDINamesAndDefaults) {
    TemporaryDirectory root;
    auto names = probe(root, {"gm-names"}).output;
    EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), 128);
    EXPECT_EQ(names.substr(0, names.find('\n')), "Acoustic Grand Piano");

    // Stored values replace the registered ones, while keys not stored, such as showScrollbar,
    // keep their registered value.
    root.write("home/config/defaults.json", R"({"transpose": 3, "launchCount": 2})");
    auto defaults = Json::parse(probe(root, {"defaults"}).output);
    EXPECT_EQ(defaults["transpose"], 3);
    EXPECT_EQ(defaults["showScrollbar"], true);
    EXPECT_EQ(defaults["launchCount"], 2);
}

TEST(ProbeTest, DefaultsShowTheSettingsAsTheApplicationReadsThem) {
    TemporaryDirectory root;
    root.write("home/config/defaults.json",
               R"({"bufferLength": 13, "releaseDuration": 9, "keyLabelType": -1, "transpose": 1e300,
                   "fineTuning": "nan", "lockRows": false, "whiteKeysOnScreen_landscape": 40})");
    auto defaults = Json::parse(probe(root, {"defaults"}).output);
    // Out-of-range or unreadable stored values show as the values the application would use:
    // bufferLength 13 reads as 6, releaseDuration 9 as 1, keyLabelType -1 as 1, a huge transpose
    // and a string fineTuning as 0.
    EXPECT_EQ(defaults["bufferLength"], 6);
    EXPECT_EQ(defaults["releaseDuration"], 1);
    EXPECT_EQ(defaults["keyLabelType"], 1);
    EXPECT_EQ(defaults["transpose"], 0.0);
    EXPECT_EQ(defaults["fineTuning"], 0.0);
    EXPECT_EQ(defaults["lockRows"], false);
    // Values read on each use are shown as stored.
    EXPECT_EQ(defaults["whiteKeysOnScreen_landscape"], 40);
}

// A stored row count or white-key count out of range (the row count once grew the memory without
// end) shows, and loads, as the registered default.
TEST(ProbeTest, DefaultsShowHugeKeyboardValuesAsTheirDefaults) {
    TemporaryDirectory root;
    // This run happens before any defaults file exists, so it prints the registered defaults that
    // the stored values are compared against.
    auto registered = Json::parse(probe(root, {"defaults"}).output);
    root.write("home/config/defaults.json",
               R"({"numberOfRows_landscape": 100000, "whiteKeysOnScreen_landscape": 9223372036854775807})");
    auto defaults = Json::parse(probe(root, {"defaults"}).output);
    EXPECT_EQ(defaults["numberOfRows_landscape"], registered["numberOfRows_landscape"]);
    EXPECT_EQ(defaults["whiteKeysOnScreen_landscape"], registered["whiteKeysOnScreen_landscape"]);
}

// Each item is taken in or refused with its name and the reason on standard error.
TEST(ProbeTest, ImportTakesItemsInAndNamesEveryRefusal) {
    TemporaryDirectory root;
    // Documents exists beforehand, so the one accepted item lands at home/Documents/Bank.sf2.
    root.mkdir("home/Documents");
    std::string bank = root.write("in/Bank.sf2", "bank");
    std::string capitals = root.write("in/Piano.SF2", "bank");
    // A link named Everything that leads to the root folder.
    std::filesystem::create_symlink("/", root / "in/Everything");
    // Bank.sf2 is given twice; the first copy is taken in and the second meets a name that is
    // already there. Refusals are reported in argument order.
    auto result = probe(root, {"import", bank, capitals, root / "in/Everything", bank});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "imported " + bank + " -> " + root / "home/Documents/Bank.sf2\n");
    EXPECT_EQ(
        result.errors,
        "tessaly-probe import: \u201cPiano.SF2\u201d was not imported: Tessaly takes \u201c.sf2\u201d files "
        "with "
        "the extension in small letters only.\n"
        "tessaly-probe import: \u201cEverything\u201d was not imported: it leads to the root folder.\n"
        "tessaly-probe import: \u201cBank.sf2\u201d was not imported: Documents already holds an item of "
        "that name.\n");
    // A later import of the same file fails on its own, because the earlier one left Bank.sf2 in
    // Documents.
    EXPECT_EQ(probe(root, {"import", root / "in/Bank.sf2"}).status, 1);
    // No items at all is wrong usage, not a refusal.
    EXPECT_EQ(probe(root, {"import"}).status, 2);
}

TEST(ProbeTest, MIDIInputsNeverFail) {
    // Only the status is checked, so the result does not depend on which MIDI inputs the machine
    // has.
    EXPECT_EQ(probe(TemporaryDirectory(), {"midi-inputs"}).status, 0);
}

TEST(ProbeTest, WrongUsageExitsWithStatusTwo) {
    TemporaryDirectory root;
    for (const auto& arguments : std::vector<std::vector<std::string>>{{},
                                                                       {"bogus"},
                                                                       {"note-number"},
                                                                       {"audio-files"},
                                                                       {"audio-files", "a", "--other"},
                                                                       {"library", "x"}}) {
        // The first argument, if any, names the failing case in the message.
        EXPECT_EQ(probe(root, arguments).status, 2) << (arguments.empty() ? "" : arguments[0]);
    }
}
