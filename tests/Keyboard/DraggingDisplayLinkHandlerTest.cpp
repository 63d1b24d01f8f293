// The shared drag display link: made at the first wake, kept running by wakes, paused 5 s after the last.
#include "Keyboard/DraggingDisplayLinkHandler.h"

#include "KeyboardTestSupport.h"
#include "ui/DisplayLink.h"

namespace tessaly {
namespace {

class DraggingDisplayLinkHandlerTest : public KeyboardTest {
protected:
    void SetUp() override {
        KeyboardTest::SetUp();
        DraggingDisplayLinkHandler::reset();
    }
    void TearDown() override {
        DraggingDisplayLinkHandler::reset();
        KeyboardTest::TearDown();
    }
    // Moves the clock on and runs one frame of every running link.
    void frameAfter(double seconds) {
        clock->advance(seconds);
        ui::DisplayLink::tickAll(clock->now(), 1.0 / 120);
    }
};

TEST_F(DraggingDisplayLinkHandlerTest, NoLinkBeforeTheFirstWake) {
    frameAfter(1);
    EXPECT_EQ(DraggingDisplayLinkHandler::displayLink(), nullptr);
    EXPECT_FALSE(ui::DisplayLink::anyRunning());
}

TEST_F(DraggingDisplayLinkHandlerTest, WakeRunsTheLinkAtUpToOneHundredTwentyFramesPerSecond) {
    DraggingDisplayLinkHandler::wake();
    auto link = DraggingDisplayLinkHandler::displayLink();
    ASSERT_TRUE(link);
    EXPECT_FALSE(link->isPaused());
    EXPECT_EQ(link->preferredFrameRateRange(), (ui::FrameRateRange{60, 120, 120}));
    EXPECT_TRUE(ui::DisplayLink::anyRunning());
    EXPECT_DOUBLE_EQ(ui::DisplayLink::preferredFramesPerSecond(), 120);
    DraggingDisplayLinkHandler::wake();
    EXPECT_EQ(DraggingDisplayLinkHandler::displayLink(), link);
}

TEST_F(DraggingDisplayLinkHandlerTest, PausesAtTheFirstFrameMoreThanFiveSecondsAfterTheLastWake) {
    DraggingDisplayLinkHandler::wake();
    auto link = DraggingDisplayLinkHandler::displayLink();
    frameAfter(3);
    DraggingDisplayLinkHandler::wake(); // a second drag 3 s later
    frameAfter(3);
    EXPECT_FALSE(link->isPaused());
    frameAfter(1.9); // 4.9 s after the last wake
    EXPECT_FALSE(link->isPaused());
    frameAfter(0.2); // 5.1 s
    EXPECT_TRUE(link->isPaused());
    EXPECT_FALSE(ui::DisplayLink::anyRunning());

    // The next touch event wakes the same link again.
    DraggingDisplayLinkHandler::wake();
    EXPECT_EQ(DraggingDisplayLinkHandler::displayLink(), link);
    EXPECT_FALSE(link->isPaused());
    frameAfter(4.99);
    EXPECT_FALSE(link->isPaused());
}

} // namespace
} // namespace tessaly
