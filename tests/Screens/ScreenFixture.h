#pragma once

#include "foundation/DispatchQueue.h"
#include "ui/DisplayLink.h"
#include "ui/HapticFeedback.h"
#include "ui/ViewController.h"

#include "tests/ui/UiTestSupport.h"

namespace tessaly {

// A window with a plain root controller on the manual clock, and a way to run the main queue,
// the display links and the animations for a while.
class ScreenFixture : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        foundation::DispatchQueue::main().removeAllPending();
        ui::NotificationFeedbackGenerator::resetCounts();
        root = std::make_shared<ui::ViewController>();
        window->setRootViewController(root);
    }
    void TearDown() override {
        foundation::DispatchQueue::main().removeAllPending();
        ui::DisplayLink::removeAll();
        UiTest::TearDown();
    }
    void run(double seconds) {
        advance(seconds);
        foundation::DispatchQueue::main().runDue();
        ui::DisplayLink::tickAll(clock->now(), 1.0 / 60);
        ui::Animator::shared().step(clock->now());
    }

    std::shared_ptr<ui::ViewController> root;
};

} // namespace tessaly
