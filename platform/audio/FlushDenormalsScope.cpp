#include "audio/FlushDenormalsScope.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace audio {

namespace {
#if defined(__x86_64__) || defined(__i386__)
constexpr uint64_t flushBits = 0x8040; // FTZ (bit 15) and DAZ (bit 6) of MXCSR
uint64_t readMode() {
    return _mm_getcsr();
}
void writeMode(uint64_t mode) {
    _mm_setcsr(static_cast<unsigned>(mode));
}
#elif defined(__aarch64__)
constexpr uint64_t flushBits = uint64_t{1} << 24; // FZ of FPCR
uint64_t readMode() {
    uint64_t mode;
    asm volatile("mrs %0, fpcr" : "=r"(mode));
    return mode;
}
void writeMode(uint64_t mode) {
    asm volatile("msr fpcr, %0" : : "r"(mode));
}
#else
constexpr uint64_t flushBits = 0;
uint64_t readMode() {
    return 0;
}
void writeMode(uint64_t) {}
#endif
} // namespace

// Writing the mode costs more than reading it: a scope inside another one writes nothing.
FlushDenormalsScope::FlushDenormalsScope() : saved_(readMode()), changed_((saved_ & flushBits) != flushBits) {
    if (changed_) writeMode(saved_ | flushBits);
}

FlushDenormalsScope::~FlushDenormalsScope() {
    if (changed_) writeMode(saved_);
}

bool FlushDenormalsScope::isActive() {
    return flushBits != 0 && (readMode() & flushBits) == flushBits;
}

} // namespace audio
