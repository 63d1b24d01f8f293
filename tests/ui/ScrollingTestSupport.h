#pragma once

#include "UiTestSupport.h"

#include "foundation/DispatchQueue.h"
#include "ui/DisplayLink.h"
#include "ui/HeadlessBackend.h"

#include <memory>

// A clean toolkit with the headless back-end, frames of the main loop on the manual clock, and
// fingers that drag.
class ScrollingTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ui::DisplayLink::removeAll();
        foundation::DispatchQueue::main().removeAllPending();
        backend = std::make_unique<ui::HeadlessBackend>(ui::Size{800, 600});
    }
    void TearDown() override {
        ui::DisplayLink::removeAll();
        foundation::DispatchQueue::main().removeAllPending();
        UiTest::TearDown();
    }
    // Frames at 60 per second: animations, display links and due closures of the main queue.
    void frames(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) {
            clock->advance(1.0 / 60);
            ui::Animator::shared().step(clock->now());
            ui::DisplayLink::tickAll(clock->now(), 1.0 / 60);
            foundation::DispatchQueue::main().runDue();
        }
    }
    // One finger from `from` by `step` every 10 ms, `steps` times; lifted `rest` seconds after the
    // last move.
    void drag(ui::Point from, ui::Point step, int steps, double rest = 0.01) {
        backend->touchDown(1, from);
        for (int i = 0; i < steps; ++i) {
            clock->advance(0.01);
            from = from + step;
            backend->touchMove(1, from);
        }
        clock->advance(rest);
        backend->touchUp(1, from);
    }

    std::unique_ptr<ui::HeadlessBackend> backend;
};
