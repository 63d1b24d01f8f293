#include "tests/Recording/RecordingsFixture.h"

#include "ui/HeadlessBackend.h"
#include "ui/ImageView.h"
#include "ui/MainLoop.h"

namespace tessaly {
namespace {

int brightness(unsigned argb) {
    return int((argb >> 16) & 0xff) + int((argb >> 8) & 0xff) + int(argb & 0xff);
}

// The page with three takes, collapsed and with its second row expanded, drawn by the headless
// back-end into PNGs in the test's folder ("recordings_*.png").
class RecordingsSnapshotTest : public RecordingsFixture {
protected:
    void SetUp() override {
        RecordingsFixture::SetUp();
        locale.emplace("LC_ALL", "en_US.UTF-8");
        backend = std::make_unique<ui::HeadlessBackend>(ui::Size{800, 600}, 1);
        loop = std::make_unique<ui::MainLoop>(*backend, window);
        writeTake("Evening", {{60, 0.0, 1.0}, {64, 0.5, 1.5}, {67, 1.0, 62.0}}, 1);
        writeTake("A take with a long title that the row shortens", {{60, 0.0, 5.0}}, 2);
        writeTake("Morning", {{62, 0.0, 3725.0}}, 3);
        openPage();
        readRowsInSight();
    }
    void TearDown() override {
        loop.reset();
        RecordingsFixture::TearDown();
    }
    void snapshot(const std::string& name) {
        frames(1);
        loop->drawFrame();
        ASSERT_TRUE(loop->canvas().writePng(name));
    }
    unsigned at(double x, double y) const { return loop->canvas().pixel(int(x), int(y)); }
    // Pixels darker than `limit` (text and glyphs: 450; anything not white: 740) in a rectangle.
    int darkPixels(ui::Rect r, int limit = 450) const {
        int count = 0;
        for (double y = r.minY(); y < r.maxY(); ++y)
            for (double x = r.minX(); x < r.maxX(); ++x)
                if (brightness(at(x, y)) < limit) ++count;
        return count;
    }
    ui::Rect inWindow(const ui::View& view) const { return view.convertRect(view.bounds(), nullptr); }

    std::optional<ScopedEnvironment> locale;
    std::unique_ptr<ui::HeadlessBackend> backend;
    std::unique_ptr<ui::MainLoop> loop;
};

TEST_F(RecordingsSnapshotTest, CollapsedRowsShowTitleDateLengthAndPlayButton) {
    snapshot("recordings_collapsed.png");
    EXPECT_EQ(cell(0)->durationLabel()->text(), "1:02");
    EXPECT_EQ(cell(2)->durationLabel()->text(), "1:02:05");
    for (int row = 0; row < 3; ++row) {
        auto c = cell(row);
        EXPECT_GT(darkPixels(inWindow(*c->titleLabel())), 20) << row;
        EXPECT_GT(darkPixels(inWindow(*c->durationLabel())), 20) << row;
        EXPECT_GT(darkPixels(inWindow(*c->playButton())), 50) << row;
        // Nothing of the expanded controls shows in a 60-point row.
        EXPECT_EQ(darkPixels({30, inWindow(*c).minY() + 56, 700, 4}), 0) << row;
    }
    // The long title stops short of the length.
    const ui::Rect title = inWindow(*cell(1)->titleLabel());
    EXPECT_LE(title.maxX(), inWindow(*cell(1)->durationLabel()).minX() + 1);
    // Below the last row, the page's white.
    EXPECT_EQ(darkPixels({0, 260, 800, 300}), 0);
}

TEST_F(RecordingsSnapshotTest, TheExpandedRowShowsItsControls) {
    tap(*cell(1)->dateLabel());
    auto c = cell(1);
    snapshot("recordings_expanded.png");
    const ui::Rect row = inWindow(*c);
    EXPECT_EQ(row.height(), 140);
    // The big button and the length are gone; the seek bar, its times and the buttons show.
    EXPECT_EQ(darkPixels(inWindow(*c->playButton())), 0);
    EXPECT_GT(darkPixels(inWindow(*c->smallPlayButton())), 50);
    EXPECT_GT(darkPixels(inWindow(*c->timeline()->timeElapsedLabel())), 10);
    EXPECT_GT(darkPixels(inWindow(*c->timeline()->timeRemainingLabel())), 10);
    EXPECT_GT(darkPixels(inWindow(*c->timeline()->knob()), 740), 100);
    EXPECT_GT(darkPixels(inWindow(*c->timeline()->line()), 740), 600);
    EXPECT_GT(darkPixels(inWindow(*c->shareButton())), 20);
    EXPECT_GT(darkPixels(inWindow(*c->deleteButton())), 20);
    EXPECT_GT(darkPixels(inWindow(*c->renameButton()), 740), 50);
    // The rows below moved down by the expansion.
    EXPECT_EQ(inWindow(*cell(2)).minY(), row.maxY());
}

} // namespace
} // namespace tessaly
