#include "Sound/Engine/TSSampler.h"
#include "audio/io/AudioEngine.h"
#include "audio/io/OfflineDriver.h"
#include "tests/TestSupport/Engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace tessaly {
namespace {

// The sampler pulled as the sound card pulls it, 128 frames a pass, once with the passes in
// which nothing can sound taken the short way and once through the whole chain: the two are
// the same bit for bit, notes start at the same frame, and the short way is taken.

constexpr double rate = 44100.0;
constexpr int deviceBuffer = 128;

// The sampler behind the test's own node: renders go through, and skipped renders only for
// the node that lets them, so that one script runs both ways.
class SamplerNode : public audio::AudioNode {
public:
    SamplerNode(std::shared_ptr<TSSampler> sampler, bool letsSkip)
        : sampler_(std::move(sampler)), letsSkip_(letsSkip) {}

    bool allocateRenderResources(double sampleRate, int channelCount, int maximumFrames) override {
        return sampler_->allocateRenderResources(sampleRate, channelCount, maximumFrames);
    }
    void deallocateRenderResources() override { sampler_->deallocateRenderResources(); }
    bool renderResourcesAllocated() const override { return sampler_->renderResourcesAllocated(); }
    void render(const audio::RenderBuffers& buffers) override { sampler_->render(buffers); }
    bool skipSilence(int frameCount) override {
        const bool skipped = letsSkip_ && sampler_->skipSilence(frameCount);
        skippedPasses += skipped ? 1 : 0;
        return skipped;
    }

    int skippedPasses = 0;

private:
    std::shared_ptr<TSSampler> sampler_;
    bool letsSkip_;
};

struct Step {
    const char* name;
    std::function<void(TSSampler&, audio::AudioEngine&)> command;
    int passesAfter;
};

const std::vector<Step>& script() {
    static const std::vector<Step> steps{
        {"silence, the vibrato running", [](TSSampler&, audio::AudioEngine&) {}, 200},
        {"a note after the silence", [](TSSampler& s, audio::AudioEngine&) { s.play(60, 100); }, 40},
        {"its release to silence", [](TSSampler& s, audio::AudioEngine&) { s.stop(60); }, 150},
        {"a ramp starting while silent",
         [](TSSampler& s, audio::AudioEngine&) {
             s.set_rampDuration(0.2);
             s.set_pitchBend(0.5);
             s.set_vibratoFrequency(7.0);
         },
         20},
        {"a note during the ramp", [](TSSampler& s, audio::AudioEngine&) { s.play(64, 90); }, 30},
        {"silenced at once, its last frames in the limiter's look-ahead",
         [](TSSampler& s, audio::AudioEngine&) { s.silence(64); }, 100},
        {"a device reopened in silence",
         [](TSSampler&, audio::AudioEngine& engine) { engine.fadeInAfterReopen(); }, 1},
        {"a note as it fades in", [](TSSampler& s, audio::AudioEngine&) { s.play(65, 100); }, 20},
        {"its release", [](TSSampler& s, audio::AudioEngine&) { s.stop(65); }, 150},
        {"a loud chord the limiter holds down",
         [](TSSampler& s, audio::AudioEngine&) {
             for (const uint8_t note : {48, 55, 60, 64, 67})
                 s.play(note, 127);
         },
         30},
        {"its release",
         [](TSSampler& s, audio::AudioEngine&) {
             for (const uint8_t note : {48, 55, 60, 64, 67})
                 s.stop(note);
         },
         20},
        {"a quiet note while the limiter's gain recovers",
         [](TSSampler& s, audio::AudioEngine&) { s.play(62, 40); }, 20},
        // Long enough for the gain to recover and the passes to be skipped again.
        {"its release, and silence again", [](TSSampler& s, audio::AudioEngine&) { s.stop(62); }, 1500},
    };
    return steps;
}

struct Rendered {
    std::vector<float> out;
    // First frame of the pass in which each step's command was given.
    std::vector<long> stepFrames;
    int skippedPasses = 0;
};

Rendered renderScript(bool skipping) {
    auto sampler = std::make_shared<TSSampler>(TSSamplerSettings{
        .vibratoDepth = 0.5, .vibratoFrequency = 5.0, .attackDuration = 0.0, .releaseDuration = 0.05});
    test::SineSample sample(60, rate, static_cast<int>(rate));
    sampler->loadRawSampleData(sample.descriptor);
    sampler->buildSimpleKeyMap();
    auto node = std::make_shared<SamplerNode>(sampler, skipping);

    audio::AudioEngine engine(std::make_shared<audio::OfflineDriver>(), {rate, deviceBuffer});
    engine.setOutputNode(node);
    EXPECT_TRUE(engine.start());
    Rendered rendered;
    for (const auto& step : script()) {
        rendered.stepFrames.push_back(static_cast<long>(rendered.out.size() / 2));
        step.command(*sampler, engine);
        for (int pass = 0; pass < step.passesAfter; ++pass) {
            const size_t at = rendered.out.size();
            rendered.out.resize(at + 2 * deviceBuffer);
            engine.renderInterleaved(rendered.out.data() + at, deviceBuffer);
        }
    }
    engine.stop();
    rendered.skippedPasses = node->skippedPasses;
    return rendered;
}

long firstSoundingFrame(const std::vector<float>& out, long from) {
    for (long frame = from; frame < static_cast<long>(out.size() / 2); ++frame)
        if (out[2 * frame] != 0.0f || out[2 * frame + 1] != 0.0f) return frame;
    return -1;
}

TEST(SamplerSilentPassTest, SkippingSilentPassesChangesNoBit) {
    const Rendered skipping = renderScript(true);
    const Rendered whole = renderScript(false);
    EXPECT_EQ(test::firstDifferingFrame(skipping.out, whole.out), -1);
    EXPECT_EQ(whole.skippedPasses, 0);
    // Most of the script is silence.
    EXPECT_GT(skipping.skippedPasses, 700);

    // Each note after silence is heard from the pass its command came before, delayed by the
    // limiter's look-ahead only.
    const int latency = audio::PeakLimiter::lookAheadFrames(rate);
    for (size_t step : {1u, 7u}) {
        SCOPED_TRACE(script()[step].name);
        const long given = skipping.stepFrames[step];
        const long heard = firstSoundingFrame(skipping.out, given);
        EXPECT_GE(heard, given + latency);
        EXPECT_LE(heard, given + latency + 1);
        EXPECT_EQ(firstSoundingFrame(whole.out, given), heard);
    }
}

} // namespace
} // namespace tessaly
