/*
 * Runs real programs through process_run to check three things: arguments arrive unchanged; exit
 * status and both output streams come back; and a failed or killed process reports -1.
 */
#include "ProcessRun.h"

#include <gtest/gtest.h>

using process_run::quoted;
using process_run::run;
using process_run::runShell;

TEST(ProcessRunTest, ArgumentsReachTheProgramUnchanged) {
    // An unquoted shell would alter each of these: a quote, a space, $ expansion, a backslash, an
    // empty word and a glob.
    const std::vector<std::string> awkward = {"it's", "a b", "$HOME", "\"q\"", "back\\slash", "", "*"};
    std::vector<std::string> arguments = {"printf", "[%s]"};
    arguments.insert(arguments.end(), awkward.begin(), awkward.end());
    EXPECT_EQ(run(arguments).output, "[it's][a b][$HOME][\"q\"][back\\slash][][*]");

    std::string line = "printf '[%s]'";
    for (const auto& argument : awkward) {
        line += ' ';
        line += quoted(argument);
    }
    EXPECT_EQ(runShell(line).output, "[it's][a b][$HOME][\"q\"][back\\slash][][*]");
}

TEST(ProcessRunTest, GivesStatusAndKeepsOrMergesStandardError) {
    const auto separate = runShell("echo out; echo err >&2; exit 3");
    EXPECT_EQ(separate.status, 3);
    EXPECT_EQ(separate.output, "out\n");
    EXPECT_EQ(separate.errors, "err\n");

    const auto merged = runShell("echo out; echo err >&2", {.mergeErrors = true});
    EXPECT_EQ(merged.status, 0);
    EXPECT_EQ(merged.output, "out\nerr\n");
    EXPECT_EQ(merged.errors, "");
}

TEST(ProcessRunTest, ReadsLargeOutputOnBothStreamsWithoutBlocking) {
    // 300000 bytes on each stream is more than a Linux pipe buffers by default, so reading one
    // stream to its end first would stall the child on the other.
    const auto result = runShell("head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output.size(), 300000u);
    EXPECT_EQ(result.errors.size(), 300000u);
}

TEST(ProcessRunTest, AProgramThatCannotStartOrIsKilledIsNoSuccess) {
    EXPECT_EQ(run({"/nonexistent/tessaly-no-such-program"}).status, -1);
    // The shell kills itself, so it ends by a signal rather than an exit.
    EXPECT_EQ(runShell("kill -KILL $$").status, -1);
    EXPECT_EQ(run({}).status, -1);
}
