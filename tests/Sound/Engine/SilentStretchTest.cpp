#include "Sound/Engine/TSSampler.h"
#include "audio/io/AudioEngine.h"
#include "audio/io/OfflineDriver.h"
#include "tests/TestSupport/Engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tessaly {
namespace {

// What is heard across long silent stretches: notes between them, ramps started and
// vibrato running while nothing sounds, voices reused with their glide, the pedal and a
// stop of all voices. The sampler is pulled as the sound card pulls it: through the engine,
// interleaved, in requests of uneven length.

constexpr double rate = 44100.0;
constexpr int deviceBuffer = 128;

int frames(double seconds) {
    return static_cast<int>(seconds * rate);
}

struct Step {
    std::function<void(TSSampler&)> command;
    double secondsAfter;
};

const std::vector<Step>& script() {
    static const std::vector<Step> steps{
        {[](TSSampler&) {}, 1.0},
        // Ramps started while silent, a note in the middle of them.
        {[](TSSampler& s) {
             s.set_vibratoFrequency(9.0);
             s.set_pitchBend(0.7);
             s.set_filterCutoff(9.0);
         },
         0.02},
        {[](TSSampler& s) { s.play(60, 100); }, 0.4},
        {[](TSSampler& s) { s.stop(60); }, 1.5},
        // A ramp whose duration changes while it runs, nothing sounding.
        {[](TSSampler& s) {
             s.set_rampDuration(0.3);
             s.set_masterVolume(0.6);
             s.set_voiceVibratoFrequency(3.0);
         },
         0.1},
        {[](TSSampler& s) { s.set_rampDuration(0.05); }, 0.5},
        // A flag taken by the voices only when they render, and a note in the same request.
        {[](TSSampler& s) {
             s.set_restartVoiceLFO(true);
             s.play(64, 90);
         },
         0.3},
        {[](TSSampler& s) { s.play(67, 80); }, 0.2},
        // The voices take the flag back while nothing sounds.
        {[](TSSampler& s) {
             s.stop(64);
             s.stop(67);
         },
         1.0},
        {[](TSSampler& s) { s.set_restartVoiceLFO(false); }, 2.0},
        // A note right after a long silence, held by the pedal, as ramps that had ended
        // while silent run again under a longer duration.
        {[](TSSampler& s) {
             s.set_rampDuration(10.0);
             s.play(72, 110);
         },
         0.25},
        {[](TSSampler& s) {
             s.sustainPedal(true);
             s.stop(72);
         },
         0.2},
        {[](TSSampler& s) { s.sustainPedal(false); }, 1.0},
        // Stop of all voices while silent: notes are refused until the voices restart.
        {[](TSSampler& s) { s.stopAllVoices(); }, 0.5},
        {[](TSSampler& s) { s.play(60, 100); }, 0.1},
        {[](TSSampler& s) {
             s.restartVoices();
             s.set_vibratoDepth(0.1);
             s.play(62, 100);
         },
         0.3},
        // Stop of all voices while one sounds, then silence.
        {[](TSSampler& s) { s.stopAllVoices(); }, 0.2},
        {[](TSSampler& s) {
             s.restartVoices();
             s.set_pitchBend(-0.4);
         },
         0.7},
        {[](TSSampler& s) { s.play(55, 70); }, 0.3},
        {[](TSSampler& s) { s.stop(55); }, 0.6},
    };
    return steps;
}

// The script's interleaved output; chunks without voices skip the voices' loop or not.
std::vector<float> renderScript(bool skipsChunksWithoutVoices) {
    auto sampler = std::make_shared<TSSampler>(TSSamplerSettings{.vibratoDepth = 0.3,
                                                                 .vibratoFrequency = 5.0,
                                                                 .voiceVibratoDepth = 0.2,
                                                                 .voiceVibratoFrequency = 6.0,
                                                                 .filterCutoff = 4.0,
                                                                 .filterStrength = 10.0,
                                                                 .filterResonance = 3.0,
                                                                 .glideRate = 0.2,
                                                                 .attackDuration = 0.01,
                                                                 .decayDuration = 0.1,
                                                                 .sustainLevel = 0.6,
                                                                 .releaseDuration = 0.15,
                                                                 .filterAttackDuration = 0.05,
                                                                 .filterDecayDuration = 0.1,
                                                                 .filterSustainLevel = 0.4,
                                                                 .filterReleaseDuration = 0.1,
                                                                 .filterEnable = true,
                                                                 .pitchAttackDuration = 0.02,
                                                                 .pitchDecayDuration = 0.05,
                                                                 .pitchADSRSemitones = 0.5});
    sampler->set_rampDuration(0.05);
    test::SineSample sample(60, rate, frames(0.5));
    sample.descriptor.sampleDescriptor.isLooping = true;
    sample.descriptor.sampleDescriptor.loopStartPoint = 0.2f;
    sample.descriptor.sampleDescriptor.loopEndPoint = 0.8f;
    sampler->loadRawSampleData(sample.descriptor);
    sampler->buildSimpleKeyMap();
    sampler->internalAU->samplerDSP()->skipsChunksWithoutVoices = skipsChunksWithoutVoices;

    audio::AudioEngine engine(std::make_shared<audio::OfflineDriver>(), {rate, deviceBuffer});
    engine.setOutputNode(sampler);
    EXPECT_TRUE(engine.start());
    std::vector<float> out;
    constexpr std::array<int, 6> requests{128, 128, 100, 37, 128, 256};
    size_t next = 0;
    for (const auto& step : script()) {
        step.command(*sampler);
        for (int left = frames(step.secondsAfter); left > 0;) {
            const int count = std::min(left, requests[next++ % requests.size()]);
            const size_t at = out.size();
            out.resize(at + 2 * static_cast<size_t>(count));
            engine.renderInterleaved(out.data() + at, count);
            left -= count;
        }
    }
    // Taken back by the output stage's look-ahead, the output is the engine's own.
    const int latency = engine.latencyFrames();
    const size_t at = out.size();
    out.resize(at + 2 * static_cast<size_t>(latency));
    engine.renderInterleaved(out.data() + at, latency);
    out.erase(out.begin(), out.begin() + 2 * latency);
    engine.stop();
    return out;
}

TEST(SilentStretchTest, SkippingChunksWithoutVoicesChangesNoBit) {
    const auto skipping = renderScript(true);
    const auto throughTheVoices = renderScript(false);
    EXPECT_EQ(test::firstDifferingFrame(skipping, throughTheVoices), -1);
}

TEST(SilentStretchTest, RendersTheScriptAsRecordedBitForBit) {
    const auto out = renderScript(true);
    size_t silent = 0;
    for (const float value : out)
        silent += value == 0.0f ? 1 : 0;
    // Long stretches of silence, and notes between them.
    EXPECT_GT(silent, out.size() / 2);
    EXPECT_LT(silent, out.size() * 9 / 10);
    // Recorded when the filter became a state-variable one: the script's cutoff moves, and a
    // moving cutoff sounds a little different through it than through the direct-form filter
    // the bits were first recorded with (before silent buffers took a path of their own).
    EXPECT_EQ(test::bitFingerprint(out), 3095693899914473303u);
}

} // namespace
} // namespace tessaly
