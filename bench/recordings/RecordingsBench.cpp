// The Recordings page at work over the real keyboard screen (see bench/screens/ScreenBench.h), with
// 1000 takes of 2000 notes each in Documents:
//
//   recordings.open_ms             the side menu's Recordings row tapped, to the end of the first
//                                  frame that shows rows of the list (median of runs)
//   recordings.open_floor_ms       listing the folder and a stat of each file: what any list of the
//                                  takes with their dates costs
//   recordings.scroll_frame_ms.*   frames while flinging from the first row to the last
//   recordings.play_frame_ms.*     frames with one row expanded and playing (its 1/60 s refresh)
//   recordings.still_frame_ms.*    the page drawn again with nothing changed
//   *.baseline                     real frames of the keyboard screen with no page (see
//                                  ScreenBench.h): the keyboard dragged, or a key pressed and its frame
//
// The *.cpu_median figures are the processor time of the main thread over the same spans, which
// waiting for other processes and for the X server does not inflate.
//
// Options: see ScreenBench.h (--stages, --only open|scroll|play).
#include "ScreenBench.h"

#include "Recording/RecordingCell.h"
#include "Recording/RecordingsView.h"
#include "Recording/Takes/Recording.h"
#include "Screens/MenuButton.h"
#include "Sound/FileUtils.h"
#include "ui/TableView.h"

#include <sys/stat.h>

using namespace bench;
namespace fs = std::filesystem;

namespace {

constexpr int takeCount = 1000;
constexpr int notesPerTake = 2000;
constexpr int openRuns = 7;

// 1000 takes of 2000 notes, a minute apart in date: one take written, copied.
bool writeTakes(const fs::path& documents) {
    std::error_code error;
    fs::create_directories(documents, error);
    auto take = tessaly::Recording::create();
    for (int i = 0; i < notesPerTake; ++i) {
        const double start = 0.1 * i;
        take->events.push_back(tessaly::RecordingEvent::noteOn(start, 48 + (i * 7) % 36, 0.9));
        take->events.push_back(tessaly::RecordingEvent::noteOff(start + 0.25, 48 + (i * 7) % 36));
    }
    tessaly::Recording::sortEvents(take->events);
    take->setName("Take 0000");
    if (!take->save()) return false;
    const auto now = fs::file_time_type::clock::now();
    for (int i = 1; i <= takeCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Take %04d.mid", i);
        if (!fs::copy_file(take->url, documents / name, error)) return false;
        fs::last_write_time(documents / name, now - std::chrono::minutes(i), error);
    }
    fs::remove(take->url, error);
    return true;
}

// What listing the takes with their dates cannot do without: the folder's entries and a stat each.
void timeListAndStat(const std::string& documents, Times& into) {
    Stopwatch watch;
    for (const auto& path : tessaly::FileUtils::contentsOfDirectory(documents)) {
        struct stat info {};
        ::stat(path.c_str(), &info);
    }
    watch.stop(into);
}

std::shared_ptr<tessaly::RecordingsView> shownPage(ui::View& host) {
    for (const auto& view : host.subviews())
        if (auto page = std::dynamic_pointer_cast<tessaly::RecordingsView>(view)) return page;
    return nullptr;
}

// Whether rows of the page's list lie in the window as it is shown now (the page slides in).
bool listShown(tessaly::RecordingsView& page) {
    auto& table = *page.tableView();
    if (table.visibleCells().empty()) return false;
    const double slide = page.presentationCenter().x - page.center().x;
    ui::Rect shown = table.convertRect(table.bounds(), nullptr);
    shown.origin.x += slide;
    return shown.intersects({0, 0, width, height});
}

} // namespace

int main(int argc, char** argv) {
    const auto options = Options::parse(argc, argv);
    ScreenBench bench;
    if (!bench.prepare("bench_recordings", options)) return 1;
    const std::string documents = (bench.home / "Documents").string();
    if (!writeTakes(documents)) {
        std::fprintf(stderr, "bench_recordings: the takes could not be written under %s\n",
                     documents.c_str());
        return 1;
    }
    if (!bench.launch("Tessaly recordings benchmark")) return 1;
    auto& host = *bench.controller().view();
    auto& menu = *bench.controller().menuView;

    // Baselines: the keyboard screen with nothing over it.
    Times dragBaseline, pressBaseline;
    bench.timeKeyboardDrag(240, dragBaseline);
    bench.timeKeyPresses(10, pressBaseline);

    // The page opened from the menu's row, until rows of the list come into the window.
    Times open, floor;
    std::shared_ptr<tessaly::RecordingsView> page;
    for (int run = 0; run < openRuns; ++run) {
        timeListAndStat(documents, floor);
        const Stopwatch watch = bench.tapMenuRow(menu, *menu.recordingsButton());
        page = shownPage(host);
        if (!page) {
            std::fprintf(stderr, "bench_recordings: the row opened no Recordings page\n");
            return 1;
        }
        for (int i = 0; i < 240 && (i == 0 || !listShown(*page)); ++i)
            bench.frame();
        bench.stop(watch, open);
        bench.frames(1);
        if (run + 1 == openRuns || !options.measures("open")) break;
        page->hide();
        bench.frames(1);
    }

    // Flings upwards, each followed for a while, until the last row is in sight.
    auto& table = *page->tableView();
    Times scroll;
    for (int flings = 0; options.measures("scroll") && flings < 1000 &&
                         table.contentOffset().y < table.maximumContentOffset().y - 1;
         ++flings) {
        const ui::Rect r = table.convertRect(table.bounds(), nullptr);
        ui::Point p{r.midX(), r.maxY() - 100};
        bench.timeFrames(1, scroll, [&] { bench.touch(ui::TouchPhase::began, p); });
        for (int step = 0; step < 6; ++step) {
            p.y -= 150;
            bench.timeFrames(1, scroll, [&] { bench.touch(ui::TouchPhase::moved, p); });
        }
        bench.timeFrames(1, scroll, [&] { bench.touch(ui::TouchPhase::ended, p); });
        bench.timeFrames(44, scroll);
    }

    // The page at rest, drawn all the same.
    Times still;
    bench.timeFrames(300, still);

    // The first row expanded and playing.
    Times play;
    if (options.measures("play")) {
        table.setContentOffset({0, 0});
        bench.frames(0.3);
        page->toggleRow(0);
        bench.frames(0.5);
        auto cell =
            std::static_pointer_cast<tessaly::RecordingCell>(table.cellForRow(ui::IndexPath::forRow(0)));
        const auto& button = *cell->smallPlayButton();
        const ui::Point onButton =
            button.convertPoint({button.bounds().midX(), button.bounds().midY()}, nullptr);
        bench.touch(ui::TouchPhase::began, onButton);
        bench.frame();
        bench.touch(ui::TouchPhase::ended, onButton);
        bench.frames(0.5);
        bench.timeFrames(1200, play);
        if (!cell->recording()->isPlaying) std::fprintf(stderr, "bench_recordings: the row did not play\n");
        cell->recording()->stopPlayback();
    }

    if (options.measures("open")) {
        open.printSpanBeside("recordings.open_ms", pressBaseline);
        floor.printSpan("recordings.open_floor_ms");
    }
    if (options.measures("scroll")) scroll.printFramesBeside("recordings.scroll_frame_ms", dragBaseline);
    still.printFrames("recordings.still_frame_ms");
    if (options.measures("play")) play.printFramesBeside("recordings.play_frame_ms", dragBaseline);

    page->hide();
    bench.frames(1);
    bench.finish();
    return 0;
}
