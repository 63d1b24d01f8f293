#include "audio/AudioUnitBase.h"
#include "audio/ComponentRegistry.h"
#include "audio/FourCharCode.h"
#include "audio/Log.h"
#include "audio/PolyphonicNode.h"

#include <gtest/gtest.h>

namespace audio {
namespace {

class RecordingKernel : public DSPKernel {
public:
    void process(uint32_t frameCount, int32_t bufferOffset) override {
        for (uint32_t i = 0; i < frameCount; ++i)
            outputBuffers_[0][bufferOffset + i] += 1.0f;
        times.push_back(now_);
    }
    void setParameter(uint64_t address, float value, bool immediate) override {
        writes.push_back({address, value, immediate});
    }
    float getParameter(uint64_t address) override { return static_cast<float>(address) + 0.5f; }

    struct Write {
        uint64_t address;
        float value;
        bool immediate;
    };
    std::vector<Write> writes;
    std::vector<int64_t> times;
};

class TestUnit : public AudioUnitBase {
public:
    bool shouldClearOutputBuffer() const override { return true; }
    RecordingKernel* kernel() const { return static_cast<RecordingKernel*>(dsp()); }

protected:
    DSPKernel* initDSP(double, int) override { return new RecordingKernel; }
};

class NoKernelUnit : public AudioUnitBase {
protected:
    DSPKernel* initDSP(double, int) override { return nullptr; }
};

const ComponentDescription testDescription{musicDeviceComponentType, fourCharCode("Test"),
                                           fourCharCode("Tsly"), 0, 0};

TEST(FourCharCodeTest, FirstCharacterInTheHighestByte) {
    EXPECT_EQ(fourCharCode("aumu"), 0x61756D75u);
    EXPECT_EQ(fourCharCode("TSss"), 0x54537373u);
    EXPECT_EQ(fourCharCode("Snrl"), 0x536E726Cu);
}

TEST(ComponentRegistryTest, InstantiatesRegisteredClassesAndReportsMissingOnes) {
    ComponentRegistry::registerSubclass<TestUnit>(testDescription, "Test Unit", 3);
    std::shared_ptr<AudioUnitBase> unit;
    ComponentRegistry::instantiate(testDescription, 0,
                                   [&](std::shared_ptr<AudioUnitBase> made, const foundation::Error* error) {
                                       unit = made;
                                       EXPECT_EQ(error, nullptr);
                                   });
    ASSERT_NE(unit, nullptr);
    EXPECT_NE(unit->dsp(), nullptr);
    EXPECT_EQ(unit->componentDescription(), testDescription);
    EXPECT_EQ(ComponentRegistry::registration(testDescription)->name, "Test Unit");

    const ComponentDescription unknown{musicDeviceComponentType, fourCharCode("None"), fourCharCode("Tsly"),
                                       0, 0};
    bool failed = false;
    ComponentRegistry::instantiate(unknown, 0,
                                   [&](std::shared_ptr<AudioUnitBase> made, const foundation::Error* error) {
                                       failed = made == nullptr && error != nullptr && error->code != 0;
                                   });
    EXPECT_TRUE(failed);

    ComponentRegistry::registerSubclass<NoKernelUnit>(unknown, "Broken", 1);
    ComponentRegistry::instantiate(unknown, 0,
                                   [&](std::shared_ptr<AudioUnitBase> made, const foundation::Error* error) {
                                       EXPECT_EQ(made, nullptr);
                                       ASSERT_NE(error, nullptr);
                                       EXPECT_FALSE(error->localizedDescription.empty());
                                   });
}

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
    unit.deallocateRenderResources();
    EXPECT_FALSE(unit.renderResourcesAllocated());
    EXPECT_FALSE(unit.dsp()->isInitialized());
}

TEST(PolyphonicNodeTest, WithoutAUnitItRendersSilence) {
    PolyphonicNode node;
    EXPECT_FALSE(node.allocateRenderResources(48000.0, 2, 64));
    std::vector<float> left(16, 1.0f), right(16, 1.0f);
    float* channels[2] = {left.data(), right.data()};
    node.render({channels, 2, 16});
    EXPECT_EQ(left[5], 0.0f);
    EXPECT_FALSE(node.renderResourcesAllocated());
}

TEST(LogTest, WritesFileFunctionLineAndMessageToStandardErrorWhenEnabled) {
    testing::internal::CaptureStderr();
    log("Parameter Tree Failed");
    setLogEnabled(false);
    log("hidden");
    setLogEnabled(true);
    const auto text = testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("AudioUnitBaseTest.cpp:"), std::string::npos);
    EXPECT_NE(text.find("Parameter Tree Failed"), std::string::npos);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    EXPECT_TRUE(isLogEnabled());
}

} // namespace
} // namespace audio
