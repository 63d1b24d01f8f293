/*
 * Loads the counting extension through WidgetHost before each fixture test and checks, on the
 * fixture's manual clock, when timeline entries appear and when the host asks for a new timeline.
 * Further tests cover snapshots, content margins with concentric corners, the entry point's
 * version check and family-name lookup. Time moves only when a test advances the clock and drains
 * the main queue with runDue.
 */
#include "widgetkit/ContainerRelativeShapeView.h"
#include "widgetkit/WidgetExtension.h"
#include "widgetkit/WidgetHost.h"

#include "tests/foundation/ManualClockFixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using widgetkit::WidgetFamily;

namespace {

class WidgetHostTimelineTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        std::string message;
        // When loading fails, load fills message with the reason, and the assertion prints it.
        host = widgetkit::WidgetHost::load(COUNTING_EXTENSION, &message);
        ASSERT_TRUE(host) << message;
    }
    std::unique_ptr<widgetkit::WidgetHost> host;
};

// The content view's tag shows which entry is on screen. Entry 1 appears at exactly 10 seconds and
// not at 9.9, and entry 2 appears at 20. At 30 the host makes its second timeline request and
// shows the first entry of the new timeline.
TEST_F(WidgetHostTimelineTest, EntriesShowFromTheirDatesAndThePolicyAsksAgain) {
    auto container = host->present(WidgetFamily::systemSmall);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->contentView()->tag(), 0);
    clock->advance(9.9);
    main().runDue();
    EXPECT_EQ(container->contentView()->tag(), 0);
    clock->advance(0.1);
    main().runDue();
    EXPECT_EQ(container->contentView()->tag(), 1);
    clock->advance(10);
    main().runDue();
    EXPECT_EQ(container->contentView()->tag(), 2);
    EXPECT_EQ(host->timelineRequests(), 1);
    clock->advance(10);
    main().runDue();
    EXPECT_EQ(host->timelineRequests(), 2);
    EXPECT_EQ(container->contentView()->tag(), 0) << "the new timeline starts again";
}

TEST_F(WidgetHostTimelineTest, NothingRunsForAWidgetNoLongerShown) {
    // The returned container is dropped at once, so over 60 seconds the host makes no request
    // beyond the first.
    host->present(WidgetFamily::systemSmall);
    clock->advance(60);
    main().runDue();
    EXPECT_EQ(host->timelineRequests(), 1);
}

TEST_F(WidgetHostTimelineTest, SnapshotShowsTheSnapshotEntry) {
    auto container = host->presentSnapshot(WidgetFamily::systemMedium);
    EXPECT_EQ(container->contentView()->tag(), 100);
    EXPECT_EQ(host->timelineRequests(), 0);
}

// Margins stay on unless the widget turns them off, and a shape inside them keeps its corners
// concentric with the container's.
TEST_F(WidgetHostTimelineTest, ContentKeepsTheFamilysMarginsAndConcentricCorners) {
    auto container = host->present(WidgetFamily::systemMedium);
    container->layoutIfNeeded();
    // The medium container is 329 by 155 points, and a 16-point margin on each side leaves a 297
    // by 123 frame at (16, 16).
    EXPECT_EQ(container->contentView()->frame(), ui::Rect(16, 16, 329 - 32, 155 - 32));
    EXPECT_FALSE(container->backgroundColor().alpha > 0) << "no container background asked for";
    auto shape = std::dynamic_pointer_cast<widgetkit::ContainerRelativeShapeView>(
        container->contentView()->subviews().front());
    shape->setFrame(container->contentView()->bounds());
    // Inset by the margin, the shape takes the container's 22 less 16, so its corners stay
    // concentric. Spread over the whole container, it gets the full 22.
    EXPECT_DOUBLE_EQ(shape->cornerRadius(), 22 - 16);
    shape->setFrame({-16, -16, 329, 155});
    EXPECT_DOUBLE_EQ(shape->cornerRadius(), 22);
}

TEST(WidgetExtensionEntryTest, AnotherInterfaceVersionGetsNothing) {
    void* library = dlopen(COUNTING_EXTENSION, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library);
    auto entry =
        reinterpret_cast<widgetkit::ExtensionEntryPoint>(dlsym(library, widgetkit::extensionEntryPointName));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry(widgetkit::extensionInterfaceVersion + 1), nullptr);
    EXPECT_NE(entry(widgetkit::extensionInterfaceVersion), nullptr);
}

TEST(WidgetFamilyTest, NamesRoundTrip) {
    for (const auto& traits : widgetkit::widgetFamilies())
        EXPECT_EQ(widgetkit::widgetFamilyNamed(traits.name), traits.family);
    EXPECT_FALSE(widgetkit::widgetFamilyNamed("systemHuge"));
}

} // namespace
