// The side menu, the settings page and the list popup at work over the real keyboard screen: the
// application's own delegate and controller in a 2560 x 1440 SDL window (under Xvfb through
// ./scripts/bench), with the generated artwork and the grand piano. Each frame is timed from the
// clock's step to the end of its present.
//
//   menu.open_frame_ms.*        the frames of the side menu's opening and closing springs, the
//                               dimming overlay fading with them
//   settings.scroll_frame_ms.*  the frames of a fling of the settings page's list, until it rests
//   popup.open_ms               a tap on "Fine tuning (cents)" to the end of the first frame that
//                               shows its 201-row popup
//   *.baseline                  real frames of the keyboard screen with no panel, page or popup:
//                               for the frame figures, the keyboard dragged by a finger (every
//                               frame changes the whole window); for popup.open_ms, a key pressed
//                               to the end of the first frame that shows it down
//   screens.machine.steady_copy_ms.*  the machine's own spread (see bench/ui/SteadyCopy.h)
//
// The *.cpu_median figures are the processor time of the main thread over the same spans, which waiting
// for other processes and for the X server does not inflate.
//
// Options: see ScreenBench.h (--stages, --only menu|settings|popup).
#include "ScreenBench.h"
#include "SteadyCopy.h"

#include "Screens/Settings/SettingsButton.h"
#include "Screens/Settings/SettingsView.h"
#include "ui/ScrollView.h"

using namespace bench;

int main(int argc, char** argv) {
    const auto options = Options::parse(argc, argv);
    ScreenBench bench;
    if (!bench.prepare("bench_screens", options) || !bench.launch("Tessaly screens benchmark")) return 1;
    auto& controller = bench.controller();

    // Baselines: the keyboard screen with nothing over it.
    Times dragBaseline, pressBaseline;
    bench.timeKeyboardDrag(240, dragBaseline);
    bench.timeKeyPresses(20, pressBaseline);

    // The side menu opens and closes, twenty times.
    Times menu;
    auto& panel = *controller.menuView;
    for (int round = 0; round < 20 && options.measures("menu"); ++round) {
        panel.addDarknessView();
        panel.open();
        bench.timeFrames(int(0.5 / frameInterval), menu);
        panel.close(true);
        bench.timeFrames(int(0.5 / frameInterval), menu);
    }

    // The settings page: a fling of its list, ten times, each timed until it rests.
    auto page = tessaly::MenuScreenView::show<tessaly::SettingsView>();
    bench.frames(1);
    Times scroll;
    for (int round = 0; round < 10 && options.measures("settings"); ++round) {
        ui::Point p{width / 2, height / 2};
        bench.touch(ui::TouchPhase::began, p);
        for (int i = 0; i < 8; ++i) {
            p.y -= 40;
            bench.timeFrames(1, scroll, [&] { bench.touch(ui::TouchPhase::moved, p); });
        }
        bench.touch(ui::TouchPhase::ended, p);
        for (int i = 0; i < 240 && (page->scrollView()->isDecelerating() || page->scrollView()->isDragging());
             ++i)
            bench.timeFrames(1, scroll);
        bench.frames(0.2);
    }

    // The fine-tuning popup, ten times: tapped open, closed on the overlay.
    Times popup;
    auto& fineTuning = *page->rows()[8];
    const ui::Point onRow = fineTuning.convertPoint({width / 2, 25}, nullptr);
    for (int round = 0; round < 10 && options.measures("popup"); ++round) {
        bench.timeTap(onRow, popup);
        bench.frames(0.5);
        bench.touch(ui::TouchPhase::began, {20, 20});
        bench.clock->advance(0.05);
        bench.touch(ui::TouchPhase::ended, {20, 20});
        bench.frames(0.6);
    }

    if (options.measures("menu")) menu.printFramesBeside("menu.open_frame_ms", dragBaseline);
    if (options.measures("settings")) scroll.printFramesBeside("settings.scroll_frame_ms", dragBaseline);
    if (options.measures("popup")) popup.printSpanBeside("popup.open_ms", pressBaseline);
    if (options.only.empty()) bench::printSteadyCopy("screens", percentile(menu.wall, 0.5));

    page->hide();
    bench.frames(1);
    bench.finish();
    return 0;
}
