#pragma once

#include <cstdint>

namespace audio {

// Flush-to-zero and denormals-are-zero for the current thread while the scope
// lasts: decaying filters and envelopes would otherwise fall into denormal
// arithmetic, which is many times slower. Restores the previous mode on exit.
class FlushDenormalsScope {
public:
    FlushDenormalsScope();
    ~FlushDenormalsScope();
    FlushDenormalsScope(const FlushDenormalsScope&) = delete;
    FlushDenormalsScope& operator=(const FlushDenormalsScope&) = delete;

    // Whether the current thread flushes denormals to zero right now.
    static bool isActive();

private:
    uint64_t saved_ = 0;
    bool changed_ = false;
};

} // namespace audio
