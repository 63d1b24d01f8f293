#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"

// Installs a manual clock starting at 100 s and an empty main queue for each test.
class ManualClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<foundation::ManualClock>(100.0);
        foundation::setClock(clock);
        main().removeAllPending();
    }
    void TearDown() override {
        main().removeAllPending();
        main().setWakeupHandler(nullptr);
        foundation::setClock(nullptr);
    }
    static foundation::MainQueue& main() { return foundation::DispatchQueue::main(); }

    std::shared_ptr<foundation::ManualClock> clock;
};
