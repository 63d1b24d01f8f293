/*
 * Builds the sampler's audio-unit node through the component registry and checks its parameter
 * tree, how values read back once the kernel has rendered, and how a parameter change affects
 * notes already sounding. makeUnit registers the node class under the sampler's component
 * description and then instantiates it. Values written to the tree reach the kernel only through a
 * render call, so the later tests render a short buffer before they inspect the kernel.
 */
#include "Sound/Engine/TSSamplerAudioUnit.h"
#include "Sound/Engine/TSSampler.h"
#include "Sound/Engine/TSSamplerParameters.h"
#include "audio/ComponentRegistry.h"
#include "tests/TestSupport/Engine/EngineTestSupport.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

// Registration must come first so that the instantiate call below finds the class. The unit is
// taken from the callback, so the result is null if the callback has not run before instantiate
// returns or if the made unit is not a TSSamplerAudioUnit; the first test checks for that.
std::shared_ptr<TSSamplerAudioUnit> makeUnit() {
    audio::ComponentRegistry::registerSubclass<TSSamplerAudioUnit>(TSSampler::componentDescription(),
                                                                   "Local TSSampler", 0xFFFFFFFFu);
    std::shared_ptr<TSSamplerAudioUnit> unit;
    audio::ComponentRegistry::instantiate(
        TSSampler::componentDescription(), 0,
        [&unit](std::shared_ptr<audio::AudioUnitBase> made, const foundation::Error*) {
            unit = std::dynamic_pointer_cast<TSSamplerAudioUnit>(made);
        });
    return unit;
}

TEST(TSSamplerAudioUnitTest, TreeHoldsThirtyTwoParametersInAddressOrder) {
    const auto unit = makeUnit();
    ASSERT_NE(unit, nullptr);
    const auto& parameters = unit->parameterTree()->allParameters();
    ASSERT_EQ(parameters.size(), 32u);
    // Addresses must equal positions 0 to 31, and only the first ten (addresses 0 through 9) may
    // carry the ramp flag; every parameter must be both readable and writable.
    for (size_t i = 0; i < parameters.size(); ++i) {
        EXPECT_EQ(parameters[i]->address(), i);
        const bool ramps = (parameters[i]->flags() & audio::parameterCanRamp) != 0;
        EXPECT_EQ(ramps, i <= 9) << parameters[i]->identifier();
        EXPECT_NE(parameters[i]->flags() & audio::parameterIsReadable, 0u);
        EXPECT_NE(parameters[i]->flags() & audio::parameterIsWritable, 0u);
    }
    EXPECT_EQ(parameters[6]->displayName(), "Filter cutoff (harmonic))");
    EXPECT_EQ(parameters[8]->displayName(), "Filter resonance (dB))");
    EXPECT_EQ(parameters[9]->displayName(), "Glide rate (sec/octave))");
    EXPECT_EQ(parameters[1]->unit(), audio::ParameterUnit::relativeSemitones);
    EXPECT_EQ(parameters[30]->identifier(), "keyTracking");
    EXPECT_EQ(parameters[30]->minValue(), -2.0f);
    EXPECT_TRUE(unit->canProcessInPlace());
    EXPECT_TRUE(unit->shouldClearOutputBuffer());
}

TEST(TSSamplerAudioUnitTest, InitialValuesReadBackThroughTheKernel) {
    const auto unit = makeUnit();
    unit->allocateRenderResources(44100.0, 2, 512);
    std::vector<float> left(16), right(16);
    float* channels[2] = {left.data(), right.data()};
    // One 16-frame render lets the kernel take the tree's initial values, so each one must read
    // back exactly as the parameter table lists it.
    unit->render({channels, 2, 16});
    for (const auto& info : tsSamplerParameters) {
        EXPECT_FLOAT_EQ(unit->parameterTree()->parameterWithAddress(info.address)->value(), info.initialValue)
            << info.identifier;
    }
}

TEST(TSSamplerAudioUnitTest, ResonanceWrittenInDecibelsReachesTheKernelAsAFactor) {
    const auto unit = makeUnit();
    unit->allocateRenderResources(44100.0, 2, 512);
    // The tree takes decibels while the kernel keeps a linear factor: 6 dB becomes 10^(-6/20),
    // about 0.5011872. Reading back converts it to 6 dB again, and the string form has three
    // decimals.
    unit->parameterTree()->valueForKey("filterResonance")->setValue(6.0f);
    std::vector<float> left(16), right(16);
    float* channels[2] = {left.data(), right.data()};
    unit->render({channels, 2, 16});
    EXPECT_NEAR(unit->samplerDSP()->linearResonance, 0.5011872f, 1e-6);
    EXPECT_NEAR(unit->parameterTree()->valueForKey("filterResonance")->value(), 6.0f, 1e-4);
    EXPECT_EQ(unit->parameterTree()->valueForKey("filterResonance")->stringFromValue(), "6.000");
}

TEST(TSSamplerAudioUnitTest, AttackChangedWhileRenderingAppliesToLaterNotesOnly) {
    auto sampler = test::makeSampler();
    ASSERT_TRUE(sampler->allocateRenderResources(44100.0, 2, 512));
    test::ConstantSample sample(60, 0.25f, 441000);
    sampler->loadRawSampleData(sample.descriptor);
    sampler->buildSimpleKeyMap();
    sampler->play(60, 127);
    test::renderNode(*sampler, 512);
    // The constant sample is 0.25, so the bounds at frame 2000 require note 62, about 0.045 s
    // (2000 / 44100) into its one-second attack, to add less than 0.05 on top of note 60; the
    // earlier 512 frames let note 60 finish the attack the sampler was made with.
    sampler->set_attackDuration(1.0);
    sampler->play(62, 127);
    const auto out = test::renderNode(*sampler, 2048);
    // Note 60 stays at full level; note 62 has only begun its one-second attack.
    EXPECT_GT(out.left[2000], 0.25f);
    EXPECT_LT(out.left[2000], 0.30f);
}

} // namespace
} // namespace tessaly
