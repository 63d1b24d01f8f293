#include "Sound/Engine/TSSamplerParameters.h"
#include "tests/TestSupport/Engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace tessaly {
namespace {

constexpr double rate = 48000.0;
// Far above anything the filter passes on in steady state (20 dB of resonance
// on a full-scale sample), far below a runaway.
constexpr double sanePeak = 64.0;

struct Loudness {
    bool finite = true;
    double peak = 0.0;
};

Loudness measure(const test::Stereo& out) {
    Loudness result;
    for (const auto* channel : {&out.left, &out.right}) {
        for (const float value : *channel) {
            if (!std::isfinite(value))
                result.finite = false;
            else
                result.peak = std::max(result.peak, static_cast<double>(std::fabs(value)));
        }
    }
    return result;
}

// A node holding a looping full-scale sine, so that notes sound as long as they are held.
struct HeldNoteNode {
    std::unique_ptr<TSSampler> node = test::makeSampler();
    test::SineSample sample{60, rate, 48000, -1, -1, 1.0};

    HeldNoteNode() {
        sample.descriptor.sampleDescriptor.isLooping = true;
        sample.descriptor.sampleDescriptor.loopStartPoint = 0.1f;
        sample.descriptor.sampleDescriptor.loopEndPoint = 0.9f;
        node->allocateRenderResources(rate, 2, 512);
        node->loadRawSampleData(sample.descriptor);
        node->buildSimpleKeyMap();
    }
};

TEST(FilterStabilityTest, InRangeSettingsThatUsedToRunAwayStayFiniteAndBounded) {
    struct Case {
        const char* what;
        double keyTracking, cutoff, vibratoDepth, vibratoFrequency, seconds;
        uint8_t note;
    };
    for (const Case& c : {Case{"inverse tracking, wide fast vibrato", -1.0, 1000.0, 24.0, 200.0, 1.0, 60},
                          Case{"steep tracking, slower vibrato", 1.5, 4.0, 6.0, 50.0, 4.0, 36}}) {
        HeldNoteNode held;
        auto& node = *held.node;
        node.set_filterEnable(true);
        node.set_keyTrackingFraction(c.keyTracking);
        node.set_filterCutoff(c.cutoff);
        node.set_vibratoDepth(c.vibratoDepth);
        node.set_vibratoFrequency(c.vibratoFrequency);
        node.play(c.note, 127);
        const auto loudness = measure(test::renderNode(node, static_cast<int>(c.seconds * rate)));
        EXPECT_TRUE(loudness.finite) << c.what;
        EXPECT_LT(loudness.peak, sanePeak) << c.what;
    }
}

TEST(FilterStabilityTest, NotesAfterARunawaySettingSoundCleanOnceTheDefaultsAreBack) {
    HeldNoteNode held;
    auto& node = *held.node;
    node.set_filterEnable(true);
    node.set_keyTrackingFraction(-1.0);
    node.set_filterCutoff(1000.0);
    node.set_vibratoDepth(24.0);
    node.set_vibratoFrequency(200.0);
    for (uint8_t note = 48; note < 72; note += 3)
        node.play(note, 127);
    test::renderNode(node, static_cast<int>(rate));

    node.set_keyTrackingFraction(1.0);
    node.set_filterCutoff(4.0);
    node.set_vibratoDepth(0.0);
    node.stopAllVoices();
    node.restartVoices();
    for (uint8_t note = 48; note < 72; note += 3)
        node.play(note, 100);
    const auto out = test::renderNode(node, 9600);
    const auto loudness = measure(out);
    EXPECT_TRUE(loudness.finite);
    EXPECT_GT(loudness.peak, 0.1);
    EXPECT_LT(loudness.peak, sanePeak);
}

// Every parameter drawn from its whole range, a few notes held and changed
// now and then: whatever the mix, the output stays a number and bounded.
TEST(FilterStabilityTest, ARandomSweepOverTheParameterRangesNeverRunsAway) {
    std::mt19937 random(20261212);
    for (int round = 0; round < 40; ++round) {
        HeldNoteNode held;
        auto& unit = *held.node->internalAU;
        auto draw = [&](const TSSamplerParameterInfo& info) {
            std::uniform_real_distribution<float> value(info.minValue, info.maxValue);
            // Durations long enough to hear, not the whole 1000 s range.
            if (info.unit == audio::ParameterUnit::seconds && info.address != glideRateAddress)
                return std::uniform_real_distribution<float>(0.0f, 2.0f)(random);
            return value(random);
        };
        for (const auto& info : tsSamplerParameters)
            unit.setParameterImmediately(info.address, draw(info));
        unit.setParameterImmediately(filterEnableAddress, 1.0f);
        unit.setParameterImmediately(masterVolumeAddress, 1.0f);
        std::uniform_int_distribution<int> note(24, 100);
        for (int i = 0; i < 3; ++i)
            held.node->play(static_cast<uint8_t>(note(random)), 127);
        for (int part = 0; part < 4; ++part) {
            const auto loudness = measure(test::renderNode(*held.node, 24000));
            ASSERT_TRUE(loudness.finite) << "round " << round << " part " << part;
            ASSERT_LT(loudness.peak, sanePeak) << "round " << round << " part " << part;
            const auto& info =
                tsSamplerParameters[static_cast<size_t>(random() % tsSamplerParameters.size())];
            unit.setParameter(info.address, draw(info));
            held.node->play(static_cast<uint8_t>(note(random)), 127);
        }
    }
}

} // namespace
} // namespace tessaly
