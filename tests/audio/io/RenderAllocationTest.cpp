#include "audio/io/AudioEngine.h"
#include "audio/io/OfflineDriver.h"

#include "SineNode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

// Counts the allocations made on this thread while a render call runs.
thread_local bool rendering = false;
thread_local int allocationsWhileRendering = 0;

void* allocate(std::size_t size) {
    if (rendering) ++allocationsWhileRendering;
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}

void release(void* memory) {
    if (rendering && memory) ++allocationsWhileRendering;
    std::free(memory);
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* memory) noexcept {
    release(memory);
}
void operator delete[](void* memory) noexcept {
    release(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    release(memory);
}

namespace audio {
namespace {

// The render entry points, as a driver calls them, with requests of every shape:
// whole buffers, partial blocks that leave a carried tail, and interleaved output.
TEST(RenderAllocation, RenderingAllocatesAndFreesNothing) {
    AudioEngine engine(std::make_shared<OfflineDriver>(), {44100.0, 256});
    engine.setOutputNode(std::make_shared<testing::SineNode>());
    ASSERT_TRUE(engine.start());

    std::vector<float> left(1024), right(1024), interleaved(2 * 1024);
    float* channels[] = {left.data(), right.data()};
    rendering = true;
    for (int frames : {256, 100, 7, 1024, 16, 333}) {
        engine.render({channels, 2, frames});
        engine.renderInterleaved(interleaved.data(), frames);
    }
    rendering = false;
    EXPECT_EQ(allocationsWhileRendering, 0);
}

} // namespace
} // namespace audio
