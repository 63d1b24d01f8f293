#pragma once

namespace tessaly::test {

// Counts calls to the allocator, locks and sleeping or writing system calls made by the current
// thread while watching, in any test binary that links this library. Allocations through new and
// delete are counted in every build; the rest only where the binary can interpose those functions
// (callCountingAvailable: not under sanitizers).
bool callCountingAvailable();
void watchCurrentThread(bool watching);
int forbiddenCallCount();
const char* lastForbiddenCall();

} // namespace tessaly::test
