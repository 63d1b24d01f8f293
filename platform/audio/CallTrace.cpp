/*
 * Keeps one process-wide handler behind a mutex. An atomic flag mirrors whether the handler is
 * set, so traceCall returns without locking while tracing is off.
 */
#include "audio/CallTrace.h"

#include <atomic>
#include <mutex>

namespace audio {
namespace {

std::mutex handlerMutex;
CallTraceHandler handler;
std::atomic<bool> enabled{false};

} // namespace

void setCallTrace(CallTraceHandler newHandler) {
    std::lock_guard lock(handlerMutex);
    handler = std::move(newHandler);
    enabled.store(static_cast<bool>(handler), std::memory_order_release);
}

bool callTraceEnabled() {
    return enabled.load(std::memory_order_acquire);
}

void traceCall(const std::string& call) {
    if (!callTraceEnabled()) return;
    std::lock_guard lock(handlerMutex);
    // The handler is checked again under the lock, since it may have been cleared after the flag
    // was read.
    if (handler) handler(call);
}

} // namespace audio
