#include "audio/io/AudioEngine.h"
#include "audio/io/OfflineDriver.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace audio {
namespace {

constexpr double rate = 44100.0;
constexpr int deviceBuffer = 128;

// A node that sounds a sine of some amplitude for its first soundFrames frames, then gives
// tailFrames frames of tailValue, then zeros, and sounds again from frame againAt on (if
// not -1). Renders that would give only zeros it skips when allowed to, moving its clock as
// a render would.
class BurstNode : public AudioNode {
public:
    BurstNode(double amplitude, int soundFrames, float tailValue, int tailFrames, int againAt, bool skips)
        : amplitude_(amplitude), soundFrames_(soundFrames), tailValue_(tailValue), tailFrames_(tailFrames),
          againAt_(againAt), skips_(skips) {}

    bool allocateRenderResources(double, int, int) override {
        allocated_ = true;
        return true;
    }
    void deallocateRenderResources() override { allocated_ = false; }
    bool renderResourcesAllocated() const override { return allocated_; }

    void render(const RenderBuffers& buffers) override {
        for (int i = 0; i < buffers.frameCount; ++i) {
            const float value = valueAt(frame_ + i);
            buffers.channels[0][i] = value;
            buffers.channels[1][i] = 0.5f * value;
        }
        frame_ += buffers.frameCount;
    }

    bool skipSilence(int frameCount) override {
        const bool soundsAgain =
            againAt_ >= 0 && frame_ + frameCount > againAt_ && frame_ < againAt_ + soundFrames_;
        if (!skips_ || frame_ < soundFrames_ + tailFrames_ || soundsAgain) return false;
        frame_ += frameCount;
        ++skipped;
        return true;
    }

    int skipped = 0;

private:
    float valueAt(int64_t frame) const {
        if (againAt_ >= 0 && frame >= againAt_) frame -= againAt_;
        if (frame < soundFrames_) return float(amplitude_ * std::sin(0.05 * double(frame + 1)));
        return frame < soundFrames_ + tailFrames_ ? tailValue_ : 0.0f;
    }

    double amplitude_;
    int soundFrames_;
    float tailValue_;
    int tailFrames_;
    int againAt_;
    bool skips_;
    bool allocated_ = false;
    int64_t frame_ = 0;
};

struct Case {
    const char* name;
    double amplitude;
    int soundFrames;
    float tailValue;
    int tailFrames;
    int againAt;
    // Before pass k of the run.
    std::function<void(AudioEngine&, int)> beforePass;
};

struct Output {
    std::vector<float> out;
    int skipped = 0;
};

Output run(const Case& c, bool skips) {
    auto node =
        std::make_shared<BurstNode>(c.amplitude, c.soundFrames, c.tailValue, c.tailFrames, c.againAt, skips);
    AudioEngine engine(std::make_shared<OfflineDriver>(), {rate, deviceBuffer});
    engine.setOutputNode(node);
    EXPECT_TRUE(engine.start());
    // Long enough for the limiter's gain to recover from a burst it held down.
    constexpr int passes = 1500;
    Output result;
    result.out.resize(std::size_t(2 * deviceBuffer * passes));
    for (int k = 0; k < passes; ++k) {
        if (c.beforePass) c.beforePass(engine, k);
        engine.renderInterleaved(result.out.data() + 2 * deviceBuffer * k, deviceBuffer);
    }
    engine.stop();
    result.skipped = node->skipped;
    return result;
}

long firstDifferingSample(const std::vector<float>& a, const std::vector<float>& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return long(i);
    return -1;
}

// A node that skips its silent renders leaves the engine's output as it is bit for bit: the
// limiter's look-ahead still gives out the node's last frames, a gain that still recovers
// from a loud burst keeps moving, a fade started in silence goes on into the sound after it.
TEST(SilentPassTest, SkippedSilenceLeavesTheOutputBitForBit) {
    const auto reopenBefore = [](int pass) {
        return [pass](AudioEngine& engine, int k) {
            if (k == pass) engine.fadeInAfterReopen();
        };
    };
    const std::vector<Case> cases{
        {"a quiet burst ending inside a buffer", 0.5, 1000, 0.0f, 0, -1, {}},
        {"a burst whose last frames are -0.0, at the end of a buffer", 0.5, 964, -0.0f, 60, -1, {}},
        {"a burst ending in a tiny value, at the end of a buffer", 0.5, 964, 1e-30f, 60, -1, {}},
        {"a burst the limiter holds down, another while its gain recovers", 4.0, 2000, 0.0f, 0, 6000, {}},
        {"the same, passed unlimited", 4.0, 2000, 0.0f, 0, 6000,
         [](AudioEngine& engine, int k) { engine.setLimiterBypassed(k >= 10); }},
        {"a device reopened in silence, a burst as it fades in", 0.5, 1024, 0.0f, 0, 20 * deviceBuffer,
         reopenBefore(19)},
        {"a device reopened during a burst", 0.5, 4000, 0.0f, 0, -1, reopenBefore(30)},
    };
    for (const Case& c : cases) {
        const Output skipping = run(c, true);
        const Output whole = run(c, false);
        EXPECT_EQ(firstDifferingSample(skipping.out, whole.out), -1) << c.name;
        EXPECT_GT(skipping.skipped, 400) << c.name;
    }
}

} // namespace
} // namespace audio
