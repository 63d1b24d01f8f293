#include <gtest/gtest.h>

#include <filesystem>

#include "tests/TestSupport/ProcessRun.h"
#include "tests/TestSupport/TemporaryDirectory.h"
#include "tests/tools/ProbePath.h"

namespace {

struct Result {
    int status = -1;
    std::string output;
};

using process_run::quoted;

// Runs the probe with a private home; the bundle is the build's (TESSALY_BUNDLE), for the key images.
// Standard error is set aside.
Result probe(const TemporaryDirectory& root, const std::string& arguments) {
    const auto result = process_run::runShell("TESSALY_HOME=" + quoted(root / "home") + " " +
                                              quoted(probePath()) + " " + arguments);
    return {result.status, result.output};
}

// One row of notes 48 to 72 (15 white keys), 7 on a 700-point screen: white keys 100 points wide,
// the row starting with C4 at the left edge (offset 7) and able to go to offset 8.
class ProbeKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        root.write("Probe Keys/60.wav");
        root.write("Probe Keys/instrument.json",
                   R"({"title": "Probe Keys", "range": {"from": 48, "to": 72}})");
    }
    std::string keyboard(const std::string& script, const std::string& extra = "") {
        root.write("touches.txt", script);
        const auto result = probe(root, "keyboard --size 700x200 --rows 1 --white-keys 7 --labels plainEach "
                                        "--instrument " +
                                            quoted(root / "Probe Keys") + " --touches " +
                                            quoted(root / "touches.txt") + " " + extra);
        EXPECT_EQ(result.status, 0);
        return result.output;
    }
    TemporaryDirectory root;
};

TEST_F(ProbeKeyboardTest, PrintsNotesSavedOffsetsAndFinalPositions) {
    const std::string script = "0.1 began 1 50 150\n"
                               "0.2 ended 1 50 150\n"
                               "# a quick drag to the left, lifted at speed\n"
                               "0.3 began 2 400 150\n"
                               "0.31 moved 2 370 150\n"
                               "0.32 moved 2 340 150\n"
                               "0.33 ended 2 340 150\n"
                               "1 wait\n";
    EXPECT_EQ(keyboard(script, "--snapshot " + quoted(root / "frame.png")),
              "0.000 offset keyboard_offset_0_of_1_Probe Keys 7\n"
              "0.010 loadInstrument Probe Keys\n"
              "0.100 playNote 60 0.9\n"
              "0.200 stopNote 60\n"
              "0.300 playNote 67 0.9\n"
              "0.320 offset keyboard_offset_0_of_1_Probe Keys 7.3\n"
              "0.330 offset keyboard_offset_0_of_1_Probe Keys 8\n"
              "0.330 stopNote 67\n"
              "row 0 x -800\n");
    std::error_code error;
    EXPECT_GT(std::filesystem::file_size(root / "frame.png", error), 1000u);
}

TEST_F(ProbeKeyboardTest, FingersOfOneMomentFormOneEvent) {
    // Two fingers landing together on one row: two notes; a bad script line is refused.
    EXPECT_EQ(keyboard("0.1 began 1 50 150\n0.1 began 2 150 150\n0.2 ended 1 50 150\n0.2 ended 2 150 150\n"),
              "0.000 offset keyboard_offset_0_of_1_Probe Keys 7\n"
              "0.010 loadInstrument Probe Keys\n"
              "0.100 playNote 60 0.9\n"
              "0.100 playNote 62 0.9\n"
              "0.200 stopNote 60\n"
              "0.200 stopNote 62\n"
              "row 0 x -700\n");
    root.write("bad.txt", "0.1 pressed 1 50 150\n");
    EXPECT_EQ(probe(root, "keyboard --size 700x200 --touches " + quoted(root / "bad.txt")).status, 1);
    EXPECT_EQ(probe(root, "keyboard --size 700 --touches x").status, 2);
}

} // namespace

// A row count or white-key count beyond the settings' ranges (100,000 rows once grew the memory
// without end; the largest integer overflowed) builds the default keyboard instead.
TEST_F(ProbeKeyboardTest, HugeRowAndKeyCountsBuildTheDefaultKeyboard) {
    root.write("touches.txt", "0.1 wait\n");
    const auto result =
        probe(root, "keyboard --size 700x200 --rows 100000 --white-keys 9223372036854775807 "
                    "--instrument " +
                        quoted(root / "Probe Keys") + " --touches " + quoted(root / "touches.txt"));
    EXPECT_EQ(result.status, 0);
    std::size_t rows = 0;
    for (std::size_t at = result.output.find("row "); at != std::string::npos;
         at = result.output.find("\nrow ", at + 1))
        ++rows;
    EXPECT_GE(rows, 1u) << result.output;
    EXPECT_LE(rows, 2u) << result.output;
}
