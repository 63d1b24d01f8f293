#pragma once

#include "Screens/BaseMenuView.h"
#include "Screens/MainViewController.h"
#include "tests/Keyboard/KeyboardFixture.h"

#include "ui/DisplayLink.h"

#include <string>
#include <vector>

namespace tessaly {

// The keyboard screen's controller as the pages reach it, writing down what they ask of it.
class FakeMainViewController : public MainViewController {
public:
    FakeMainViewController() : MainViewController(true) {}

    std::vector<std::string> calls;

    void updateScrollbar() override { calls.push_back("updateScrollbar"); }
    void layoutControls() override { calls.push_back("layoutControls"); }
    void handleDidEnterBackground() override {}
    void handleWillEnterForeground() override {}
    void handleDidBecomeActive() override {}
    void restoreAudio() override {}
    void noteWasPlayed() override {}
    void startRecording() override { calls.push_back("startRecording"); }
    void stopRecording() override { calls.push_back("stopRecording"); }
    // The calls so far, then forgets them.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

// The keyboard screen on the manual clock: a fake controller at the root of the 800 × 600 window
// with one keyboard row filling its view, and frames that step animations, display links and
// the main queue.
class PanelFixture : public KeyboardFixture {
protected:
    void SetUp() override {
        KeyboardFixture::SetUp();
        resetCurrentViewController();
        controller = std::make_shared<FakeMainViewController>();
        window->setRootViewController(controller);
        host = controller->view();
        window->layoutIfNeeded();
    }
    void TearDown() override {
        if (mainView) mainView->removeFromSuperview();
        resetCurrentViewController();
        KeyboardFixture::TearDown();
    }
    // One keyboard row (or more) over the whole view.
    void makeScreenKeyboard(int rows = 1) {
        Settings::setNumberOfRows(rows);
        mainView = MainView::make(makeInstrument("Test Keys"), host->bounds());
        host->addSubview(mainView);
        window->layoutIfNeeded();
        frames(0.1);
    }
    // Frames at 60 per second.
    void frames(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) {
            clock->advance(1.0 / 60);
            ui::Animator::shared().step(clock->now());
            ui::DisplayLink::tickAll(clock->now(), 1.0 / 60);
            foundation::DispatchQueue::main().runDue();
            window->layoutIfNeeded();
        }
    }
    // A tap at `point` of `view`.
    void tap(const ui::View& view, ui::Point point) {
        ui::Point p = view.convertPoint(point, nullptr);
        down(1, p);
        up(1, p);
    }
    // A tap on the panel's handle long after the last key press: it opens.
    void tapHandle(const BaseMenuView& panel) {
        KeyView::lastPressTime = 0;
        ui::Rect h = panel.dragView->frame();
        tap(panel, {h.midX(), h.midY()});
    }
    // One finger from `from` by `stepBy` every `interval` seconds, `steps` times, lifted after
    // `rest` seconds.
    void swipe(ui::Point from, ui::Point stepBy, int steps, double interval, double rest = 0.01) {
        down(1, from);
        for (int i = 0; i < steps; ++i) {
            clock->advance(interval);
            from = from + stepBy;
            move(1, from);
        }
        clock->advance(rest);
        up(1, from);
    }

    std::shared_ptr<FakeMainViewController> controller;
    std::shared_ptr<ui::View> host;
};

} // namespace tessaly
