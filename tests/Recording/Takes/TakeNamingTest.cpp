/*
 * Tests the naming of takes. nextTakeName raises a trailing decimal number held as text, or
 * appends " 2". safeTakeName turns any string into a usable file name, and suffixedTakeName
 * restarts the number and adds a suffix, all within maximumTakeNameBytes. Recording builds on
 * these, picking a name whose .mid file or folder is not already in Documents when a take is
 * created, renamed or saved, and moving or deleting only a file it wrote itself. The last test
 * runs these file operations as an unprivileged user against a read-only Documents folder.
 */
#include "RecordingFixture.h"
#include "Unprivileged.h"

#include "Recording/Takes/TakeName.h"
#include "foundation/FileManager.h"
#include "tests/TestSupport/TemporaryDirectory.h"

#include <filesystem>
#include <regex>
#include <set>

using namespace tessaly;
namespace fs = std::filesystem;

TEST(TakeNameTest, NextNameRaisesTheTrailingNumberAsTextOrAddsTwo) {
    // Numbers have no fixed width because the digits are handled as text, so twenty nines become a
    // 1 and twenty zeros, past any 64-bit integer. Leading zeros stay in front of the digits that
    // change.
    const std::pair<std::string, std::string> cases[] = {
        {"Recording 1", "Recording 2"},
        {"Take 9", "Take 10"},
        {"Take 007", "Take 008"},
        {"Take 009", "Take 0010"}, // the digits that spell the number are replaced
        {"Take 00", "Take 01"},
        {"Song 21 take 1", "Song 21 take 2"},
        {"My song", "My song 2"},
        {"12", "13"},
        {"Take 99999999999999999999", "Take 100000000000000000000"}, // past 64 bits
        {"Take 9223372036854775807", "Take 9223372036854775808"},
    };
    for (const auto& [name, next] : cases)
        EXPECT_EQ(nextTakeName(name), next) << name;
}

TEST(TakeNameTest, NextNameStaysWithinTheLongestFileName) {
    const std::string longest(maximumTakeNameBytes, 'a');
    // maximumTakeNameBytes is 251 here (the accented case below counts 251 bytes), so a name at
    // the limit loses two bytes to make room for " 2".
    EXPECT_EQ(nextTakeName(longest), std::string(maximumTakeNameBytes - 2, 'a') + " 2");
    const std::string nines = std::string(maximumTakeNameBytes - 3, 'b') + "999";
    // 999 becomes 1000, one byte longer, so one b is dropped to keep the name at 251 bytes.
    EXPECT_EQ(nextTakeName(nines), std::string(maximumTakeNameBytes - 4, 'b') + "1000");
    // A number that cannot grow within the limit counts as none.
    const std::string onlyNines(maximumTakeNameBytes, '9');
    // 251 nines would grow to 252 digits, so the name counts as having no number: it is cut by two
    // bytes and given " 2".
    EXPECT_EQ(nextTakeName(onlyNines), std::string(maximumTakeNameBytes - 2, '9') + " 2");
    // Two-byte characters are dropped whole.
    std::string accented;
    for (std::size_t i = 0; i < maximumTakeNameBytes / 2; ++i)
        accented += "\xC3\xA9";
    accented += "x"; // 251 bytes
    // 125 two-byte characters and an x make 251 bytes. Adding " 2" needs two bytes: dropping the x
    // frees one, and the next byte would split a character, so a whole character goes. That leaves
    // 124 characters and " 2", 250 bytes, ending in a character's second byte.
    const auto next = nextTakeName(accented);
    EXPECT_LE(next.size(), maximumTakeNameBytes);
    EXPECT_EQ(next.substr(next.size() - 3), "\xA9 2");
}

TEST(TakeNameTest, SafeNamesReplaceSeparatorsAndControlsAndRefuseDotNames) {
    // Each separator or control becomes a single '-', including the two-byte control in the c1
    // case. A two-byte character that is not a control is kept, an empty name becomes "Recording
    // 1", and only "." and ".." are refused, so "..." passes.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"Take", "Take"},
        {"a/b", "a-b"},
        {"../x", "..-x"},
        {std::string("a\nb\tc\0d", 7), "a-b-c-d"},
        {"del\x7F", "del-"},
        {"c1\xC2\x85x", "c1-x"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"", "Recording 1"},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"...", "..."},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(safeTakeName(name), safe) << name;

    std::string accented;
    for (int i = 0; i < 200; ++i)
        accented += "\xC3\xA9";
    EXPECT_EQ(safeTakeName(accented)->size(), 250u); // 251 would cut a character in two
    // 400 single-byte characters are cut to exactly the limit.
    EXPECT_EQ(safeTakeName(std::string(400, 'z'))->size(), maximumTakeNameBytes);
}

TEST(FileRenameTest, NeverReplacesAnExistingFile) {
    TemporaryDirectory root;
    const auto from = root.write("a.mid", "mine");
    const auto to = root.write("b.mid", "theirs");
    // An existing target gives std::errc::file_exists and neither file changes. A free target
    // gives an empty error code, which tests false, and the file moves.
    EXPECT_EQ(foundation::files::renameWithoutReplacing(from, to), std::errc::file_exists);
    EXPECT_EQ(readBytes(to), "theirs");
    EXPECT_EQ(readBytes(from), "mine");
    EXPECT_FALSE(foundation::files::renameWithoutReplacing(from, root / "c.mid"));
    EXPECT_EQ(readBytes(root / "c.mid"), "mine");
    EXPECT_FALSE(fs::exists(from));
}

TEST_F(RecordingTest, NewTakesGetTheFirstFreeName) {
    // create only picks a name and writes nothing, so the second create gets "Recording 1" again.
    EXPECT_EQ(Recording::create()->name(), "Recording 1");
    EXPECT_EQ(Recording::create()->url, documentsFile("Recording 1.mid"));
    std::ofstream(documentsFile("Recording 1.mid")) << "x";
    fs::create_directory(documentsFile("Recording 2.mid")); // a folder takes the name too
    // Recording 1 is a file and Recording 2 a folder, so the search stops at 3.
    EXPECT_EQ(Recording::create()->name(), "Recording 3");
    EXPECT_FALSE(fs::exists(documentsFile("Recording 3.mid"))); // no file before the first save
}

TEST(TakeNameTest, SuffixedNameResetsTheNumberAndStaysWithinTheLongestFileName) {
    const std::pair<std::string, std::string> cases[] = {
        {"Take 57", "Take 1 qwerty"},
        {"Take 0099", "Take 1 qwerty"},
        {"My song", "My song qwerty"},
        {std::string(maximumTakeNameBytes, '9'), "1 qwerty"},
        {std::string(maximumTakeNameBytes, 'x'), std::string(maximumTakeNameBytes - 7, 'x') + " qwerty"},
        {std::string(maximumTakeNameBytes - 2, 'x') + "12",
         std::string(maximumTakeNameBytes - 8, 'x') + "1 qwerty"},
    };
    for (const auto& [name, suffixed] : cases)
        EXPECT_EQ(suffixedTakeName(name, "qwerty"), suffixed) << name;
}

TEST_F(RecordingTest, TheSearchForAFreeNameEndsWhenTheSeriesIsUsedUpOrGoesRound) {
    // From 251 nines the series shortens the name, lengthens it again and comes back round.
    const std::string nines(maximumTakeNameBytes, '9');
    std::set<std::string> circle;
    // Follows nextTakeName until a name repeats. From 251 nines it goes to 249 nines with " 2"
    // through " 9", then 249 nines followed by 10 through 98 as one 251-digit number, and back to
    // 251 nines: 1 + 8 + 89 = 98 names.
    for (std::string name = nines; circle.insert(name).second;)
        name = nextTakeName(name);
    EXPECT_EQ(circle.size(), 98u);
    // And a series used up: Take 1 to Take 1000.
    std::set<std::string> series;
    for (int n = 1; n <= takeNameSeriesSearch; ++n)
        series.insert("Take " + std::to_string(n));
    for (const auto* taken : {&circle, &series})
        for (const auto& name : *taken)
            std::ofstream(documentsFile(name + ".mid")) << "x";

    // The series from Take 1000 starts at Take 1001, which is free.
    EXPECT_EQ(Recording::uniqueName("Take 1000"), "Take 1001");
    const struct {
        std::string name;
        std::regex free;
    } cases[] = {{nines, std::regex("1 [a-z]{6}")}, {"Take 1", std::regex("Take 1 [a-z]{6}")}};
    for (const auto& c : cases) {
        const std::string free = Recording::uniqueName(c.name);
        EXPECT_TRUE(std::regex_match(free, c.free)) << free;
        EXPECT_FALSE(fs::exists(documentsFile(free + ".mid"))) << free;
        auto recording = take({RecordingEvent::noteOn(0, 60, 1), RecordingEvent::noteOff(1, 60)});
        recording->setName(c.name);
        ASSERT_TRUE(recording->save());
        // Saving a take that was given a used-up name also ends on a free name of the same form.
        EXPECT_TRUE(std::regex_match(recording->name(), c.free)) << recording->name();
    }
}

TEST_F(RecordingTest, RenamingFollowsTheNamingRules) {
    std::ofstream(documentsFile("Take.mid")) << "x";
    auto unsaved = Recording::create();
    unsaved->setName("Take");
    // Take.mid exists, so the name becomes Take 2, and no file is written.
    EXPECT_EQ(unsaved->name(), "Take 2");
    auto other = Recording::create();
    std::ofstream(documentsFile("Take 2.mid")) << "x";
    other->setName("Take");
    // unsaved holds "Take 2" but owns no file; it is the Take 2.mid written just before that sends
    // other on to Take 3.
    EXPECT_EQ(other->name(), "Take 3");

    unsaved->setName("");
    EXPECT_EQ(unsaved->name(), "Recording 1");
    unsaved->setName("..");
    // ".." is refused and the name stays as it was.
    EXPECT_EQ(unsaved->name(), "Recording 1");
    unsaved->setName("A/B");
    EXPECT_EQ(unsaved->name(), "A-B");
    EXPECT_EQ(unsaved->url, documentsFile("A-B.mid"));
}

TEST_F(RecordingTest, RenamingASavedTakeMovesItsFileAndLeavesOthersAlone) {
    auto recording = take({RecordingEvent::noteOn(0, 60, 1), RecordingEvent::noteOff(1, 60)});
    ASSERT_TRUE(recording->save());
    const std::string saved = readBytes(recording->url);

    recording->setName("Recording 1"); // its own name: nothing happens
    EXPECT_EQ(recording->url, documentsFile("Recording 1.mid"));
    recording->setName(""); // the first free name from "Recording 1", whose file is its own
    EXPECT_EQ(recording->name(), "Recording 2");
    EXPECT_EQ(readBytes(documentsFile("Recording 2.mid")), saved);

    std::ofstream(documentsFile("Evening.mid")) << "someone else's";
    recording->setName("Evening");
    // Evening.mid belongs to someone else, so the take moves to Evening 2 and leaves that file
    // untouched. Its earlier files are gone because renaming moves the file rather than copying
    // it.
    EXPECT_EQ(recording->name(), "Evening 2");
    EXPECT_EQ(readBytes(documentsFile("Evening 2.mid")), saved);
    EXPECT_EQ(readBytes(documentsFile("Evening.mid")), "someone else's");
    EXPECT_FALSE(fs::exists(documentsFile("Recording 1.mid")));
    EXPECT_FALSE(fs::exists(documentsFile("Recording 2.mid")));
}

TEST_F(RecordingTest, DeletingRemovesTheFileAndToleratesItsAbsence) {
    auto recording = take({RecordingEvent::noteOn(0, 60, 1), RecordingEvent::noteOff(1, 60)});
    ASSERT_TRUE(recording->save());
    recording->deleteFile();
    EXPECT_FALSE(fs::exists(recording->url));
    recording->deleteFile();
    EXPECT_EQ(recording->events.size(), 2u); // the take itself stays valid
    EXPECT_EQ(recording->name(), "Recording 1");
}

TEST_F(RecordingTest, RenamingAndDeletingLeaveAloneFilesTheTakeDidNotWrite) {
    auto recording = take({RecordingEvent::noteOn(0, 60, 1), RecordingEvent::noteOff(1, 60)});
    std::ofstream(documentsFile("Recording 1.mid")) << "took the name before the first save";
    // The file under Recording 1 was not written by this take, so deleteFile leaves it in place.
    recording->deleteFile();
    recording->setName("Evening");
    // Renaming moves no file, since the take owns none, and Recording 1.mid stays where it is.
    EXPECT_EQ(recording->url, documentsFile("Evening.mid"));
    EXPECT_FALSE(fs::exists(documentsFile("Evening.mid")));
    EXPECT_EQ(readBytes(documentsFile("Recording 1.mid")), "took the name before the first save");

    // Its own file removed behind its back, the take owns no file under its next name either.
    ASSERT_TRUE(recording->save());
    fs::remove(recording->url);
    // With its own file removed, the rename has nothing to move. Night.mid appears before the
    // save, so the save picks Night 2 rather than overwriting it.
    recording->setName("Night");
    std::ofstream(documentsFile("Night.mid")) << "took the name after the rename";
    ASSERT_TRUE(recording->save());
    EXPECT_EQ(recording->name(), "Night 2");
    EXPECT_EQ(readBytes(documentsFile("Night.mid")), "took the name after the rename");
}

TEST_F(RecordingTest, UnprivilegedFailuresKeepTheTakeAndItsName) {
    auto recording = take({RecordingEvent::noteOn(0, 60, 1), RecordingEvent::noteOff(1, 60)});
    ASSERT_TRUE(recording->save());
    // home stays open to the unprivileged child, while Documents allows only reading and
    // searching, so renaming, creating and deleting files in it fail.
    fs::permissions(home, fs::perms::all);
    fs::permissions(documents(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Each failed check sets its own bit, so a non-zero status tells which one failed: 1 the
    // rename changed the take, 2 the save succeeded, 4 there was not exactly one alert starting
    // with the error message, 8 events were lost, 16 the file was deleted.
    const int failures = runUnprivileged([&] {
        int failed = 0;
        recording->setName("Renamed");
        if (recording->name() != "Recording 1" || !fs::exists(recording->url)) failed |= 1;
        auto fresh = take({RecordingEvent::noteOn(0, 62, 1), RecordingEvent::noteOff(1, 62)});
        alerts.clear();
        if (fresh->save()) failed |= 2;
        // rfind from position 0 tests whether the message begins with errorSavingRecordingMessage.
        if (alerts.size() != 1 || alerts[0].message.rfind(errorSavingRecordingMessage, 0) != 0) failed |= 4;
        if (fresh->events.size() != 2) failed |= 8;
        recording->deleteFile(); // refused, and ignored
        if (!fs::exists(recording->url)) failed |= 16;
        return failed;
    });
    // Gives write access back to the owner once the child has finished.
    fs::permissions(documents(), fs::perms::owner_all);
    EXPECT_EQ(failures, 0);
}
