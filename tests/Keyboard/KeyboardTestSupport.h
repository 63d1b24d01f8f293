#pragma once

#include "Keyboard/PianoApplication.h"
#include "foundation/Clock.h"
#include "ui/Animator.h"
#include "ui/Application.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tessaly {

// The application object of the keyboard on a manual clock, with one 800 × 600 key window.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<foundation::ManualClock>(1000.0);
        foundation::setClock(clock);
        ui::Animator::shared().reset();
        ui::Application::setShared(std::make_shared<PianoApplication>());
        window = std::make_shared<ui::Window>(ui::Rect(0, 0, 800, 600));
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        ui::Application::setShared(nullptr);
        ui::Animator::shared().reset();
        foundation::setClock(nullptr);
    }
    // Moves the clock on and lets the animations catch up, as a frame of the main loop would.
    void advance(double seconds) {
        clock->advance(seconds);
        ui::Animator::shared().step(clock->now());
    }
    void touches(const std::vector<ui::TouchChange>& changes) {
        ui::Application::shared().deliverTouches(changes, clock->now());
    }

    std::shared_ptr<foundation::ManualClock> clock;
    std::shared_ptr<ui::Window> window;
};

} // namespace tessaly
