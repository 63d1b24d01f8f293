// The widget's provider: one entry dated now, whichever way the host asks, and a timeline that
// leaves the refresh to the host.
#include "widget/Provider.h"

#include "tests/foundation/ManualClockFixture.h"

#include <gtest/gtest.h>

using tessaly::widget::PianoWidgetEntry;
using tessaly::widget::Provider;

namespace {

class ProviderTest : public ManualClockTest {
protected:
    Provider provider;
    widgetkit::TimelineProviderContext context;
};

TEST_F(ProviderTest, EveryEntryIsDatedNow) {
    clock->advance(42);
    EXPECT_DOUBLE_EQ(provider.placeholder(context).date, 142);
    std::optional<double> snapshotDate;
    provider.getSnapshot(context, [&](PianoWidgetEntry entry) { snapshotDate = entry.date; });
    ASSERT_TRUE(snapshotDate);
    EXPECT_DOUBLE_EQ(*snapshotDate, 142);
}

TEST_F(ProviderTest, TimelineIsExactlyOneEntryReloadedAtItsEnd) {
    std::optional<widgetkit::Timeline<PianoWidgetEntry>> timeline;
    provider.getTimeline(context, [&](widgetkit::Timeline<PianoWidgetEntry> given) { timeline = given; });
    ASSERT_TRUE(timeline);
    ASSERT_EQ(timeline->entries.size(), 1u);
    EXPECT_DOUBLE_EQ(timeline->entries[0].date, 100);
    EXPECT_EQ(timeline->policy.kind, widgetkit::TimelineReloadPolicy::Kind::atEnd);
}

} // namespace
