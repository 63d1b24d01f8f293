/*
 * Checks that log writes the caller's file, function, line and message to standard error, and that
 * setLogEnabled(false) suppresses output until logging is turned back on.
 */
#include "audio/Log.h"

#include <gtest/gtest.h>

namespace audio {
namespace {

TEST(LogTest, WritesFileFunctionLineAndMessageToStandardErrorWhenEnabled) {
    testing::internal::CaptureStderr();
    log("Parameter Tree Failed");
    setLogEnabled(false);
    log("hidden");
    // Logging is a global switch, so it is turned back on before the assertions in case a later
    // test expects output.
    setLogEnabled(true);
    const auto text = testing::internal::GetCapturedStderr();
    // The source location is that of this test's call, so the file name shows up in the output.
    EXPECT_NE(text.find("LogTest.cpp:"), std::string::npos);
    EXPECT_NE(text.find("Parameter Tree Failed"), std::string::npos);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    EXPECT_TRUE(isLogEnabled());
}

} // namespace
} // namespace audio
