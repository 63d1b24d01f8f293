#pragma once

#include <chrono>
#include <thread>

namespace tessaly::test {

// Waits for a condition that another thread (a device, a background queue) brings about. The
// limit only keeps a broken build from hanging; passing never depends on how fast that thread runs.
template <typename Condition> bool waitFor(Condition condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace tessaly::test
