#include "Sound/Engine/TSSamplerParameters.h"
#include "Sound/Engine/WaveTable.h"
#include "tests/TestSupport/Engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace tessaly {
namespace {

// A filtered voice whose cutoff moves, however fast and far, sounds no louder than the
// filter can make any steady tone: at most half as loud again as its largest steady-state
// gain at the resonance in force, times the peak of what goes in.

constexpr double rate = 48000.0;
constexpr double allowance = 1.5;

// The largest steady-state gain of the filter at a damping k (the linear resonance factor),
// over every cutoff it can take: 1 / (k' sqrt(1 - k'^2 / 4)) at its resonant peak while
// k' < sqrt(2), else 1 at DC, where k' is the damping the filter really has. Its coefficients
// come from a sine table, whose linear steps, read for the lowest cutoffs, make k' up to
// about a third smaller than k; the smallest k' / k over all cutoffs is found from the table.
double largestGain(double damping) {
    static const double shrink = [] {
        WaveTable sine;
        sine.resize(2048);
        sine.fillSine(1.0f);
        double smallest = 1.0;
        for (double cutoff = 12.0; 2.0 * cutoff / rate < 0.99; cutoff *= 1.001) {
            const double theta = 2.0 * cutoff / rate;
            const double s = sine.read(static_cast<float>(theta * 0.5));
            const double c = sine.read(static_cast<float>(theta * 0.5 + 0.25));
            smallest = std::min(smallest, s / std::sqrt((1.0 - c) * (1.0 + c)));
        }
        return smallest;
    }();
    const double k = std::clamp(damping, 0.10000000149011612, 10.0) * shrink;
    return k < std::sqrt(2.0) ? 1.0 / (k * std::sqrt(1.0 - k * k / 4.0)) : 1.0;
}

double linearResonance(double decibels) {
    return std::pow(10.0, decibels * -0.05);
}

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

// A node holding a looping full-scale sine, so that notes sound as long as they are held;
// played at velocity 127 and master volume 1, the filter's input peaks at 1.
constexpr double inputPeak = 1.0;

struct HeldNoteNode {
    std::unique_ptr<TSSampler> node = test::makeSampler();
    test::SineSample sample{60, rate, 48000, -1, -1, inputPeak};

    HeldNoteNode() {
        sample.descriptor.sampleDescriptor.isLooping = true;
        sample.descriptor.sampleDescriptor.loopStartPoint = 0.1f;
        sample.descriptor.sampleDescriptor.loopEndPoint = 0.9f;
        node->allocateRenderResources(rate, 2, 512);
        node->loadRawSampleData(sample.descriptor);
        node->buildSimpleKeyMap();
    }
};

TEST(FilterStabilityTest, AFastVibratoSweepingTheCutoffStaysWithinTheFiltersGain) {
    struct Combination {
        const char* what;
        double keyTracking, cutoff, vibratoDepth;
        uint8_t note;
    };
    const Combination combinations[] = {{"inverse tracking, wide vibrato", -1.0, 1000.0, 24.0, 60},
                                        {"steep tracking, narrower vibrato", 1.5, 4.0, 6.0, 36}};
    const double bound = allowance * largestGain(linearResonance(0.0)) * inputPeak;
    for (const Combination& c : combinations) {
        for (const double vibratoFrequency : {200.0, 100.0, 50.0, 20.0}) {
            HeldNoteNode held;
            auto& node = *held.node;
            node.set_filterEnable(true);
            node.set_keyTrackingFraction(c.keyTracking);
            node.set_filterCutoff(c.cutoff);
            node.set_vibratoDepth(c.vibratoDepth);
            node.set_vibratoFrequency(vibratoFrequency);
            node.play(c.note, 127);
            const auto loudness = measure(test::renderNode(node, static_cast<int>(2.0 * rate)));
            EXPECT_TRUE(loudness.finite) << c.what << " at " << vibratoFrequency << " Hz";
            EXPECT_LE(loudness.peak, bound) << c.what << " at " << vibratoFrequency << " Hz";
            // The tone still comes through.
            EXPECT_GT(loudness.peak, 0.1) << c.what << " at " << vibratoFrequency << " Hz";
        }
    }
}

TEST(FilterStabilityTest, NotesAfterAFastSweepSoundCleanOnceTheDefaultsAreBack) {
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
    // Eight notes at velocity 100, each within the filter's gain.
    EXPECT_LE(loudness.peak, 8 * 100.0 / 127.0 * allowance * largestGain(linearResonance(0.0)) * inputPeak);
}

// Every parameter drawn from its range, one note sounding at a time, played, released and
// played again, with parameters changing as it sounds: the vibratos, key tracking, the
// filter's envelope and its resonance really move the cutoff, and the output stays within
// the filter's gain at the sharpest resonance of the round.
TEST(FilterStabilityTest, ARandomSweepOverTheParameterRangesStaysWithinTheFiltersGain) {
    std::mt19937 random(20261212);
    const auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    for (int round = 0; round < 40; ++round) {
        HeldNoteNode held;
        auto& node = *held.node;
        auto& unit = *node.internalAU;
        double sharpest = 10.0;
        auto draw = [&](const TSSamplerParameterInfo& info) {
            double value = uniform(info.minValue, info.maxValue);
            // Durations long enough to hear, not the whole 1000 s range.
            if (info.unit == audio::ParameterUnit::seconds && info.address != glideRateAddress)
                value = uniform(0.0, 2.0);
            // A bend of more than two octaves reads past the sample at once: nothing to filter.
            if (info.address == pitchBendAddress) value = uniform(-24.0, 24.0);
            if (info.address == masterVolumeAddress) value = 1.0;
            if (info.address == filterEnableAddress) value = 1.0;
            if (info.address == filterResonanceAddress) sharpest = std::min(sharpest, linearResonance(value));
            return static_cast<float>(value);
        };
        for (const auto& info : tsSamplerParameters)
            unit.setParameterImmediately(info.address, draw(info));
        // The modulation that moves the cutoff is always there, and always somewhere else.
        for (const uint64_t address :
             {vibratoDepthAddress, vibratoFrequencyAddress, voiceVibratoDepthAddress,
              voiceVibratoFrequencyAddress, keyTrackingAddress, filterStrengthAddress}) {
            const auto& info = tsSamplerParameters[address];
            unit.setParameterImmediately(address,
                                         static_cast<float>(uniform(info.maxValue / 4, info.maxValue)));
        }
        std::uniform_int_distribution<int> note(24, 100);
        for (int part = 0; part < 4; ++part) {
            const auto played = static_cast<uint8_t>(note(random));
            node.play(played, 127);
            for (int change = 0; change < 3; ++change) {
                const auto& info =
                    tsSamplerParameters[static_cast<size_t>(random() % tsSamplerParameters.size())];
                unit.setParameter(info.address, draw(info));
                const auto loudness = measure(test::renderNode(node, 6000));
                const double bound = allowance * largestGain(sharpest) * inputPeak;
                ASSERT_TRUE(loudness.finite) << "round " << round << " part " << part;
                ASSERT_LE(loudness.peak, bound)
                    << "round " << round << " part " << part << " change " << change;
            }
            node.stop(played);
            const auto release = measure(test::renderNode(node, 4800));
            ASSERT_TRUE(release.finite) << "round " << round << " part " << part;
            ASSERT_LE(release.peak, allowance * largestGain(sharpest) * inputPeak)
                << "round " << round << " part " << part << " release";
            // The next note sounds alone.
            node.silence(played);
        }
    }
}

} // namespace
} // namespace tessaly
