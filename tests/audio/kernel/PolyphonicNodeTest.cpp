/*
 * Checks that a PolyphonicNode without an attached unit fails to allocate render resources and
 * then renders silence into the given buffers. It must also accept a null channel array.
 */
#include "audio/PolyphonicNode.h"

#include <gtest/gtest.h>

#include <vector>

namespace audio {
namespace {

TEST(PolyphonicNodeTest, WithoutAUnitItRendersSilence) {
    PolyphonicNode node;
    EXPECT_FALSE(node.allocateRenderResources(48000.0, 2, 64));
    std::vector<float> left(16, 1.0f), right(16, 1.0f);
    float* channels[2] = {left.data(), right.data()};
    node.render({channels, 2, 16});
    EXPECT_EQ(left[5], 0.0f);
    // A null channel array with nonzero counts must simply do nothing.
    node.render({nullptr, 2, 16});
    EXPECT_FALSE(node.renderResourcesAllocated());
}

} // namespace
} // namespace audio
