// The play-note intent as the application carries it: made by the system only, it plays the same
// way, and its diagnostic lines never reach standard output.
#include "WidgetTestSupport.h"

#include "widget/PlayNoteIntent.h"
#include "widgetkit/IntentRuntime.h"

#include <gtest/gtest.h>

#include <type_traits>

using widget_testing::advanceWhenSleeping;
using widget_testing::runMainUntil;

namespace {

static_assert(!std::is_constructible_v<tessaly::PlayNoteIntent, int>,
              "the application makes no intent by note");

using PlayNoteIntentInAppTest = widget_testing::IntentSoundTest;

TEST_F(PlayNoteIntentInAppTest, PlaysTheNoteWithoutWritingALine) {
    auto intent = std::make_shared<tessaly::PlayNoteIntent>();
    intent->setNote(64);
    testing::internal::CaptureStdout();
    auto performance = perform(intent);
    ASSERT_TRUE(advanceWhenSleeping(runtime, *clock, 1, 0.5));
    ASSERT_TRUE(runMainUntil([&] { return sink->voices.size() == 1 && sink->voices[0].stopped; }));
    ASSERT_TRUE(advanceWhenSleeping(runtime, *clock, 1, 0.05));
    ASSERT_TRUE(runMainUntil([&] { return performance->done; }));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    EXPECT_FALSE(performance->error);
    EXPECT_TRUE(sink->voices[0].path.ends_with("/Short Samples/Grand Piano/64.m4a"));
    EXPECT_DOUBLE_EQ(*sink->voices[0].stopped - sink->voices[0].started, 0.5);
    EXPECT_FALSE(sessionActive());
}

} // namespace
