// The play-note intent as the application carries it: made by the system only, it plays the same
// way, and its diagnostic lines never reach standard output.
#include "WidgetTestSupport.h"

#include "audio/io/AudioSession.h"
#include "widget/PlayNoteIntent.h"
#include "widgetkit/IntentRuntime.h"

#include "tests/foundation/ManualClockFixture.h"

#include <gtest/gtest.h>

#include <type_traits>

using widget_testing::advanceWhenSleeping;
using widget_testing::FakeSink;
using widget_testing::runMainUntil;

namespace {

static_assert(!std::is_constructible_v<tessaly::PlayNoteIntent, int>, "the application makes no intent by note");

class PlayNoteIntentInAppTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        audio::AudioSession::sharedInstance().reset();
        audio::PlaybackSink::setShared(sink);
    }
    void TearDown() override {
        audio::PlaybackSink::setShared(nullptr);
        audio::AudioSession::sharedInstance().reset();
        ManualClockTest::TearDown();
    }

    std::shared_ptr<FakeSink> sink = std::make_shared<FakeSink>();
    widgetkit::IntentRuntime runtime;
};

TEST_F(PlayNoteIntentInAppTest, PlaysTheNoteWithoutWritingALine) {
    auto intent = std::make_shared<tessaly::PlayNoteIntent>();
    intent->setNote(64);
    bool done = false;
    std::optional<foundation::Error> error;
    testing::internal::CaptureStdout();
    runtime.perform(intent, [&](const std::optional<foundation::Error>& result) {
        error = result;
        done = true;
    });
    ASSERT_TRUE(advanceWhenSleeping(runtime, *clock, 1, 0.5));
    ASSERT_TRUE(runMainUntil([&] { return sink->voices.size() == 1 && sink->voices[0].stopped; }));
    ASSERT_TRUE(advanceWhenSleeping(runtime, *clock, 1, 0.05));
    ASSERT_TRUE(runMainUntil([&] { return done; }));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    EXPECT_FALSE(error);
    EXPECT_TRUE(sink->voices[0].path.ends_with("/Short Samples/Grand Piano/64.m4a"));
    EXPECT_DOUBLE_EQ(*sink->voices[0].stopped - sink->voices[0].started, 0.5);
    EXPECT_FALSE(audio::AudioSession::sharedInstance().isActive());
}

} // namespace
