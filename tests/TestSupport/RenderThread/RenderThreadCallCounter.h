#pragma once

namespace tessaly::test {

// Counts calls to the allocator, locks and sleeping or writing system calls
// made by the current thread while watching. The counting works only where
// this test binary can interpose those functions (not under sanitizers).
bool callCountingAvailable();
void watchCurrentThread(bool watching);
int forbiddenCallCount();
const char* lastForbiddenCall();

} // namespace tessaly::test
