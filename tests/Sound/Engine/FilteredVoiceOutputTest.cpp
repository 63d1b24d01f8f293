#include "tests/TestSupport/Engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace tessaly {
namespace {

// The rendered output of filtered voices whose cutoff moves every chunk, pinned to what the
// engine rendered when its filter became a state-variable one: any rework of the render loop
// may change it by float rounding, never more. (Recorded before that, with the direct-form
// filter, the first two cases differed from these by at most 0.1 %; the third, which that
// filter could only keep bounded by filtering runs again from silence, is now what the
// filter makes of the tone.)

constexpr double rate = 48000.0;
constexpr int frames = 24000;
constexpr int pointCount = 16;

// Frames read off each channel, spread over attack, sweep and release.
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
         {{0.620262325, -0.161796629, -0.178417802, -0.0611711256, -1.00060689, 0.284591943, -0.211766034,
           0.00587032735, 0.399352163, 0.334382474, -0.266096801, -0.278235972, 0.000999629498, 0.503859043,
           0.0562479645, -0.00772253051},
          {0.620262325, -0.161796629, -0.178417802, -0.0611711256, -1.00060689, 0.284591943, -0.211766034,
           0.00587032735, 0.399352163, 0.334382474, -0.266096801, -0.278235972, 0.000999629498, 0.503859043,
           0.0562479645, -0.00772253051},
          3230.27544034,
          3230.27544034}},
        {"stereo sample",
         2,
         0.5,
         2.0,
         0.3,
         4.0,
         {{0.871733487, -0.307051629, -0.252253473, 0.22622031, 0.776702404, -0.130536363, 0.159409732,
           -0.00548389554, 0.381590784, 0.563402474, 0.261232018, -0.257493436, -0.252389699, 0.0905570239,
           0.0670925826, -0.00534618739},
          {2.11384034, 0.0853948146, -0.563788414, 0.928505301, -0.0347395688, 0.119201779, 0.111983344,
           -0.216246784, 0.103255399, -0.0101683438, 0.133361787, -0.272969961, -0.490122974, -0.147460654,
           -0.0203877799, 0.00135969324},
          3203.06912764,
          3172.77852931}},
        {"cutoff jumping with a wide, fast vibrato",
         1,
         -1.0,
         1000.0,
         24.0,
         200.0,
         {{0.184001148, 0.192718789, 0.0258242786, 0.171103224, 0.223553047, 0.67771697, 0.0398120843,
           0.729306996, -0.504590392, -0.0636338964, 0.60465765, 0.750822365, 0.570165038, 0.0812232345,
           0.0267926566, -0.00822928175},
          {0.184001148, 0.192718789, 0.0258242786, 0.171103224, 0.223553047, 0.67771697, 0.0398120843,
           0.729306996, -0.504590392, -0.0636338964, 0.60465765, 0.750822365, 0.570165038, 0.0812232345,
           0.0267926566, -0.00822928175},
          2380.65653124,
          2380.65653124}},
    };
    for (const auto& c : cases) {
        const auto actual = fingerprintOf(render(c));
        expectMatches(actual, c.expected, c.what);
    }
}

} // namespace
} // namespace tessaly
