#include "audio/AudioUnitBase.h"
#include "TestAudioUnit.h"
#include "audio/ComponentRegistry.h"
#include "audio/FourCharCode.h"
#include "audio/Log.h"
#include "audio/PolyphonicNode.h"

#include <gtest/gtest.h>

#include <limits>

namespace audio {
namespace {

using test::testDescription;
using test::TestUnit;

TEST(AudioUnitBaseTest, TreeWritesAndReadsGoThroughTheKernel) {
    TestUnit unit;
    ASSERT_TRUE(unit.initWithComponentDescription(testDescription, 0, nullptr));
    auto parameter = ParameterTree::createParameter("gain", "Gain", 4, 0.0f, 10.0f, ParameterUnit::generic,
                                                    std::nullopt, parameterIsReadable | parameterIsWritable);
    unit.setParameterTree(ParameterTree::createTree({parameter}));
    parameter->setValue(3.0f);
    unit.setParameterImmediately(4, 6.0f);
    ASSERT_EQ(unit.kernel()->writes.size(), 2u);
    EXPECT_FALSE(unit.kernel()->writes[0].immediate);
    EXPECT_TRUE(unit.kernel()->writes[1].immediate);
    EXPECT_EQ(parameter->value(), 4.5f);
}

TEST(AudioUnitBaseTest, RendersStereoOnlyClearsFirstAndKeepsTime) {
    TestUnit unit;
    ASSERT_TRUE(unit.initWithComponentDescription(testDescription, 0, nullptr));
    std::vector<float> left(64, 7.0f), right(64, 7.0f);
    float* channels[2] = {left.data(), right.data()};
    unit.render({channels, 2, 64});
    EXPECT_EQ(left[0], 0.0f) << "silence before render resources exist";

    foundation::Error error;
    EXPECT_FALSE(unit.allocateRenderResources(48000.0, 1, 64, &error));
    EXPECT_NE(error.code, 0);
    ASSERT_TRUE(unit.allocateRenderResources(48000.0, 2, 64));
    EXPECT_EQ(unit.dsp()->sampleRate(), 48000.0);
    EXPECT_TRUE(unit.dsp()->isInitialized());
    std::fill(left.begin(), left.end(), 7.0f);
    unit.render({channels, 2, 64});
    unit.render({channels, 2, 32});
    EXPECT_EQ(left[0], 1.0f) << "cleared, then the kernel added into it";
    EXPECT_EQ(unit.kernel()->times, (std::vector<int64_t>{0, 64}));
    unit.render({nullptr, 2, 64});
    EXPECT_EQ(unit.kernel()->times.size(), 2u) << "no buffers: nothing to render into";
    unit.deallocateRenderResources();
    EXPECT_FALSE(unit.renderResourcesAllocated());
    EXPECT_FALSE(unit.dsp()->isInitialized());
}

TEST(AudioUnitBaseTest, RefusesSampleRatesThatAreNoPositiveNumber) {
    for (const double rate :
         {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
          -std::numeric_limits<double>::infinity(), 0.0, -44100.0}) {
        TestUnit unit;
        ASSERT_TRUE(unit.initWithComponentDescription(testDescription, 0, nullptr));
        foundation::Error error;
        EXPECT_FALSE(unit.allocateRenderResources(rate, 2, 64, &error)) << rate;
        EXPECT_NE(error.code, 0) << rate;
        EXPECT_FALSE(error.localizedDescription.empty()) << rate;
        EXPECT_FALSE(unit.dsp()->isInitialized()) << rate;
    }
}

} // namespace
} // namespace audio
