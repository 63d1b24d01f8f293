#pragma once

#include "foundation/DispatchQueue.h"

#include <chrono>
#include <thread>

namespace widgetkit_testing {

// Drives the main queue on this thread until the condition holds (the intent runtime's tasks
// run on threads of their own). The limit only keeps a broken build from hanging.
template <typename Condition> bool runMainUntil(Condition condition) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        foundation::DispatchQueue::main().runDue();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace widgetkit_testing
