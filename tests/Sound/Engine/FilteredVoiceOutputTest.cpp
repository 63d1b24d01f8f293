#include "tests/TestSupport/Engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace tessaly {
namespace {

// The rendered output of filtered voices whose cutoff moves every chunk,
// pinned to what the engine rendered before its render loop was reworked for
// speed: any rework may change it by float rounding, never more.

constexpr double rate = 48000.0;
constexpr int frames = 24000;
constexpr int pointCount = 16;

// Frames read off each channel, spread over attack, sweep, release and the runaway case's mend.
constexpr int pointFrame(int k) {
    return 777 + 1400 * k;
}

struct Fingerprint {
    std::array<double, pointCount> left;
    std::array<double, pointCount> right;
    double leftEnergy;
    double rightEnergy;
};

Fingerprint fingerprintOf(const test::Stereo& out) {
    Fingerprint result{};
    for (int k = 0; k < pointCount; ++k) {
        result.left[static_cast<size_t>(k)] = out.left[static_cast<size_t>(pointFrame(k))];
        result.right[static_cast<size_t>(k)] = out.right[static_cast<size_t>(pointFrame(k))];
    }
    for (size_t i = 0; i < out.left.size(); ++i) {
        result.leftEnergy += static_cast<double>(out.left[i]) * out.left[i];
        result.rightEnergy += static_cast<double>(out.right[i]) * out.right[i];
    }
    return result;
}

// A looping sample of a tone with a few partials; a stereo one carries another tone on its right.
struct ToneSample {
    std::vector<float> data;
    SampleDataDescriptor descriptor;

    explicit ToneSample(int channels) {
        const int length = 12000;
        // Middle C in single precision, as the recorded fingerprints were made with.
        const double root = 440.0f * std::exp2(static_cast<float>(60 - 69) / 12.0f);
        data.resize(static_cast<size_t>(length * channels));
        for (int channel = 0; channel < channels; ++channel) {
            const double pitch = root * (channel == 0 ? 1.0 : 1.5);
            for (int i = 0; i < length; ++i) {
                double value = 0.0;
                for (int partial = 1; partial <= 5; ++partial)
                    value += std::sin(2.0 * std::numbers::pi * pitch * partial * i / rate) / partial;
                data[static_cast<size_t>(channel * length + i)] = static_cast<float>(0.35 * value);
            }
        }
        descriptor = test::keyboardWideSample(data, channels, 60, static_cast<float>(root), rate);
        descriptor.sampleDescriptor.isLooping = true;
        descriptor.sampleDescriptor.loopStartPoint = 2400.0f;
        descriptor.sampleDescriptor.loopEndPoint = 10800.0f;
    }
};

struct Case {
    const char* what;
    int channels;
    double keyTracking, cutoff, vibratoDepth, vibratoFrequency;
    Fingerprint expected;
};

test::Stereo render(const Case& c) {
    const TSSamplerSettings settings{.vibratoDepth = c.vibratoDepth,
                                     .vibratoFrequency = c.vibratoFrequency,
                                     .voiceVibratoDepth = 0.4,
                                     .voiceVibratoFrequency = 6.0,
                                     .filterCutoff = c.cutoff,
                                     .filterStrength = 24.0,
                                     .filterResonance = 6.0,
                                     .attackDuration = 0.02,
                                     .decayDuration = 0.2,
                                     .sustainLevel = 0.6,
                                     .releaseDuration = 0.08,
                                     .filterAttackDuration = 0.15,
                                     .filterDecayDuration = 0.2,
                                     .filterSustainLevel = 0.3,
                                     .filterReleaseDuration = 0.1,
                                     .filterEnable = true,
                                     .keyTrackingFraction = c.keyTracking,
                                     .filterEnvelopeVelocityScaling = 0.5};
    TSSampler node(settings);
    ToneSample sample(c.channels);
    node.allocateRenderResources(rate, 2, 512);
    node.loadRawSampleData(sample.descriptor);
    node.buildSimpleKeyMap();
    const uint8_t notes[] = {40, 52, 59, 64, 71};
    for (size_t i = 0; i < std::size(notes); ++i)
        node.play(notes[i], static_cast<uint8_t>(70 + 12 * i));
    // Blocks that are no multiple of 16 give the voices short chunks too.
    auto held = test::renderNode(node, 19000, 100);
    for (const uint8_t note : notes)
        node.stop(note);
    auto released = test::renderNode(node, frames - 19000, 100);
    held.left.insert(held.left.end(), released.left.begin(), released.left.end());
    held.right.insert(held.right.end(), released.right.begin(), released.right.end());
    return held;
}

void expectMatches(const Fingerprint& actual, const Fingerprint& expected, const char* what) {
    // Float rounding of a sum of five voices, with room for a few ulps.
    const auto tolerance = [](double value) { return 1.0e-5 * std::max(1.0, std::fabs(value)); };
    for (int k = 0; k < pointCount; ++k) {
        const auto i = static_cast<size_t>(k);
        EXPECT_NEAR(actual.left[i], expected.left[i], tolerance(expected.left[i]))
            << what << ", left at " << pointFrame(k);
        EXPECT_NEAR(actual.right[i], expected.right[i], tolerance(expected.right[i]))
            << what << ", right at " << pointFrame(k);
    }
    EXPECT_NEAR(actual.leftEnergy, expected.leftEnergy, expected.leftEnergy * 1.0e-6) << what;
    EXPECT_NEAR(actual.rightEnergy, expected.rightEnergy, expected.rightEnergy * 1.0e-6) << what;
}

TEST(FilteredVoiceOutputTest, MovingCutoffRendersAsBeforeUpToFloatRounding) {
    const Case cases[] = {
        {"mono sample",
         1,
         1.0,
         1.0,
         0.0,
         5.0,
         {{0.620973706, -0.161820009, -0.178420365, -0.0611729883, -1.00060821, 0.284588456, -0.211756706,
           0.00588050485, 0.39935261, 0.33438313, -0.266093969, -0.278235495, 0.00100126863, 0.503855586,
           0.0562433638, -0.00775725534},
          {0.620973706, -0.161820009, -0.178420365, -0.0611729883, -1.00060821, 0.284588456, -0.211756706,
           0.00588050485, 0.39935261, 0.33438313, -0.266093969, -0.278235495, 0.00100126863, 0.503855586,
           0.0562433638, -0.00775725534},
          3228.86346957,
          3228.86346957}},
        {"stereo sample",
         2,
         0.5,
         2.0,
         0.3,
         4.0,
         {{0.871718645, -0.307055414, -0.252254397, 0.226219371, 0.776701927, -0.130540818, 0.159415588,
           -0.00548060238, 0.381586552, 0.563404977, 0.261231303, -0.25749588, -0.252387822, 0.0905582905,
           0.0670942664, -0.00534911361},
          {2.11280107, 0.085390158, -0.5637905, 0.928503752, -0.0347393528, 0.119206145, 0.111958265,
           -0.216234311, 0.103222631, -0.0101657659, 0.133362353, -0.272973418, -0.490125, -0.147458389,
           -0.0203757584, 0.00136755966},
          3202.59964663,
          3171.53059388}},
        {"cutoff jumping far enough to need the mend",
         1,
         -1.0,
         1000.0,
         24.0,
         200.0,
         {{-21.1448746, -8.25629807, 7.31067753, -2.55135679, 17.3856087, -7.03532457, 2.99254203,
           0.0980216786, -0.507163763, -1.52956092, 8.26771736, 0.113093749, 2.93451285, 9.41450977,
           1.7007966, 2.35694909},
          {-21.1448746, -8.25629807, 7.31067753, -2.55135679, 17.3856087, -7.03532457, 2.99254203,
           0.0980216786, -0.507163763, -1.52956092, 8.26771736, 0.113093749, 2.93451285, 9.41450977,
           1.7007966, 2.35694909},
          1801835.9011,
          1801835.9011}},
    };
    for (const auto& c : cases) {
        const auto actual = fingerprintOf(render(c));
        expectMatches(actual, c.expected, c.what);
    }
}

} // namespace
} // namespace tessaly
