// The instrument chooser at work over the real keyboard screen (see bench/screens/ScreenBench.h),
// with 300 instruments in Documents, each with a 3000 x 2000 JPEG picture.
//
//   chooser.open_ms                 the side menu's "Select Instrument" row tapped, to the end of the
//                                   first frame with tiles in the window (the page slides in, its
//                                   frames following at once; the pictures come in later frames, the
//                                   tiles show the empty picture until then): the median of five
//                                   openings, and the longest (the first)
//   chooser.open_first_frame_ms     the tap to the end of the first frame after it
//   chooser.scroll_frame_ms.*       the frames of flings across all 300 tiles, pictures decoding
//   chooser.rss_growth_mb           resident memory after scrolling through all 300 tiles (their
//                                   pictures in), less before, with the page open and its first
//                                   pictures in
//   chooser.rss_page_mb             that open page less the keyboard screen alone
//   *.baseline                      real frames of the keyboard screen with no page (see
//                                   ScreenBench.h): the keyboard dragged, or a key pressed and its frame
//
// The *.cpu_median figures are the processor time of the main thread over the same spans, which
// waiting for other processes and for the X server does not inflate.
//
// Options: see ScreenBench.h (--stages, --only open|scroll).
#include "ChooserLibrary.h"
#include "ScreenBench.h"

#include "Screens/InstrumentChooser/InstrumentChooserMenuView.h"
#include "Screens/InstrumentChooser/InstrumentChooserView.h"
#include "Screens/MenuButton.h"
#include "ui/CollectionView.h"

#include <fstream>

using namespace bench;

namespace {

constexpr int instrumentCount = 300;
constexpr int openings = 5;

// Resident memory of the process.
double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Whether a tile of the page's chooser lies in the window as it is shown now (the page slides in).
bool tilesInSight(tessaly::InstrumentChooserMenuView& page) {
    const double slide = page.presentationCenter().x - page.center().x;
    const ui::Rect screen{0, 0, width, height};
    for (const auto& cell : page.chooserView()->collectionView()->visibleCells()) {
        ui::Rect shown = cell->convertRect(cell->bounds(), nullptr);
        shown.origin.x += slide;
        if (shown.intersects(screen)) return true;
    }
    return false;
}

std::shared_ptr<tessaly::InstrumentChooserMenuView> shownPage(ui::View& host) {
    for (const auto& view : host.subviews())
        if (auto page = std::dynamic_pointer_cast<tessaly::InstrumentChooserMenuView>(view)) return page;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    const auto options = Options::parse(argc, argv);
    ScreenBench bench;
    if (!bench.prepare("bench_chooser", options)) return 1;
    if (!writeChooserLibrary((bench.home / "Documents").string(), instrumentCount, 3000, 2000)) {
        std::fprintf(stderr, "bench_chooser: the instruments could not be written under %s\n",
                     bench.home.c_str());
        return 1;
    }
    if (!bench.launch("Tessaly chooser benchmark")) return 1;
    auto& controller = bench.controller();
    auto& host = *controller.view();
    auto& menu = *controller.menuView;

    // Baselines: the keyboard screen with nothing over it.
    Times dragBaseline, pressBaseline;
    bench.timeKeyboardDrag(240, dragBaseline);
    bench.timeKeyPresses(10, pressBaseline);
    const double residentBefore = residentMb();

    // The page opened from the menu's row; it slides in, and its first tiles come into the window.
    Times open, firstFrame;
    int framesToTiles = 0;
    std::shared_ptr<tessaly::InstrumentChooserMenuView> page;
    auto openPage = [&]() -> bool {
        const Stopwatch watch = bench.tapMenuRow(menu, *menu.selectInstrumentButton());
        page = shownPage(host);
        if (!page) {
            std::fprintf(stderr, "bench_chooser: the row opened no instrument chooser\n");
            return false;
        }
        bench.frame();
        bench.stop(watch, firstFrame);
        framesToTiles = 1;
        for (; framesToTiles < 240 && !tilesInSight(*page); ++framesToTiles)
            bench.frame();
        bench.stop(watch, open);
        bench.frames(1);
        return true;
    };
    if (!openPage()) return 1;
    bench.frames(2); // the pictures of the first tiles come in
    const double residentOpened = residentMb();

    // Flings across the row, each followed until it rests, until the last tile is in sight.
    auto& row = *page->chooserView()->collectionView();
    Times scroll;
    int flings = 0;
    for (; flings < 400 && options.measures("scroll") &&
           row.contentOffset().x < row.maximumContentOffset().x - 1;
         ++flings) {
        ui::Point p{width * 0.8, height / 2};
        bench.touch(ui::TouchPhase::began, p);
        for (int i = 0; i < 8; ++i) {
            p.x -= 120;
            bench.timeFrames(1, scroll, [&] { bench.touch(ui::TouchPhase::moved, p); });
        }
        bench.timeFrames(1, scroll, [&] { bench.touch(ui::TouchPhase::ended, p); });
        for (int i = 0; i < 600 && (row.isDecelerating() || row.isDragging()); ++i)
            bench.timeFrames(1, scroll);
    }
    bench.frames(3); // the last pictures come in
    const double residentAfter = residentMb();

    // Four more openings for the opening time.
    for (int round = 1; round < openings && options.measures("open"); ++round) {
        page->hide();
        bench.frames(1);
        page.reset();
        if (!openPage()) return 1;
    }

    if (options.measures("open")) {
        open.printSpanBeside("chooser.open_ms", pressBaseline);
        std::printf("chooser.open_frames: %d frames (of the slide, until tiles are in the window)\n",
                    framesToTiles);
        firstFrame.printSpan("chooser.open_first_frame_ms");
    }
    if (options.measures("scroll")) {
        scroll.printFramesBeside("chooser.scroll_frame_ms", dragBaseline);
        std::printf("chooser.scroll_frames: %zu frames (%d flings)\n", scroll.wall.size(), flings);
        std::printf("chooser.rss_growth_mb: %.1f MB\n", residentAfter - residentOpened);
        std::printf("chooser.rss_page_mb: %.1f MB\n", residentOpened - residentBefore);
    }

    page->hide();
    bench.frames(1);
    bench.finish();
    return 0;
}
