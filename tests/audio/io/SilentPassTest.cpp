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

// A stretch of a node's output: a sine of some amplitude, or one constant value.
struct Span {
    int64_t from, to;
    double amplitude;
    bool constant = false;
};

// A node that gives its spans and zeros between them. Renders that would give only zeros it
// skips when allowed to, moving its clock as they would.
class SpansNode : public AudioNode {
public:
    SpansNode(std::vector<Span> spans, bool skips) : spans_(std::move(spans)), skips_(skips) {}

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
        if (!skips_) return false;
        for (const Span& span : spans_)
            if (span.from < frame_ + frameCount && frame_ < span.to) return false;
        frame_ += frameCount;
        ++skipped;
        return true;
    }

    int skipped = 0;

private:
    float valueAt(int64_t frame) const {
        for (const Span& span : spans_) {
            if (frame < span.from || frame >= span.to) continue;
            return span.constant ? float(span.amplitude)
                                 : float(span.amplitude * std::sin(0.05 * double(frame - span.from + 1)));
        }
        return 0.0f;
    }

    std::vector<Span> spans_;
    bool skips_;
    bool allocated_ = false;
    int64_t frame_ = 0;
};

struct Case {
    const char* name;
    std::vector<Span> spans;
    // The lengths of the requests, over and over; after the first, whole device buffers if
    // only one is given.
    std::vector<int> requests;
    // Before pass k of the run.
    std::function<void(AudioEngine&, int)> beforePass;
};

struct Output {
    std::vector<float> out;
    int skipped = 0;
};

Output run(const Case& c, bool skips) {
    auto node = std::make_shared<SpansNode>(c.spans, skips);
    AudioEngine engine(std::make_shared<OfflineDriver>(), {rate, deviceBuffer});
    engine.setOutputNode(node);
    EXPECT_TRUE(engine.start());
    // Long enough for the limiter's gain to recover from a burst it held down.
    constexpr int passes = 1500;
    Output result;
    for (int k = 0; k < passes; ++k) {
        if (c.beforePass) c.beforePass(engine, k);
        const int frames = k < int(c.requests.size()) ? c.requests[std::size_t(k)]
                           : c.requests.size() == 1   ? deviceBuffer
                                                      : c.requests[std::size_t(k) % c.requests.size()];
        const std::size_t at = result.out.size();
        result.out.resize(at + std::size_t(2 * frames));
        engine.renderInterleaved(result.out.data() + at, frames);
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
    const auto constant = [](int64_t from, int64_t to, float value) { return Span{from, to, value, true}; };
    const std::vector<int> grid{deviceBuffer};
    // With a first request of 100 frames, each later one ends 4 frames into a 16-frame block:
    // the other 12 are carried to the next request.
    const std::vector<int> offGrid{100};
    const std::vector<int> uneven{100, 37, 128, 64, 128, 16, 128, 5};
    const std::vector<Case> cases{
        {"a quiet burst ending inside a buffer", {{0, 1000, 0.5}}, grid, {}},
        {"a tail of -0.0 ending a buffer", {{0, 964, 0.5}, constant(964, 1024, -0.0f)}, grid, {}},
        {"a tail of a tiny value ending a buffer", {{0, 964, 0.5}, constant(964, 1024, 1e-30f)}, grid, {}},
        {"a burst the limiter holds down, another while its gain recovers",
         {{0, 2000, 4.0}, {6000, 8000, 0.5}},
         grid,
         {}},
        {"the same, passed unlimited",
         {{0, 2000, 4.0}, {6000, 8000, 0.5}},
         grid,
         [](AudioEngine& engine, int k) { engine.setLimiterBypassed(k >= 10); }},
        {"a device reopened in silence, a burst as it fades in",
         {{0, 1024, 0.5}, {2560, 3584, 0.5}},
         grid,
         reopenBefore(19)},
        {"a device reopened during a burst", {{0, 4000, 0.5}}, grid, reopenBefore(30)},
        {"a quiet burst, requests off the block grid", {{0, 1000, 0.5}}, offGrid, {}},
        {"a tail of -0.0 ending a request off the grid",
         {{0, 936, 0.5}, constant(936, 996, -0.0f)},
         offGrid,
         {}},
        {"a click in the frames carried past a silent request", {constant(2664, 2668, 0.25f)}, offGrid, {}},
        {"a -0.0 in the frames carried past a silent request", {constant(2664, 2668, -0.0f)}, offGrid, {}},
        // The click is carried into the second request, which ends on the grid; the third
        // ends off it, carrying frames of a block skipped in silence.
        {"a click carried into a request ending on the grid",
         {constant(100, 112, 0.25f)},
         {100, 124, 120, 128},
         {}},
        {"clicks here and there, requests of uneven lengths",
         {constant(2664, 2668, 0.25f),
          constant(5001, 5003, -0.5f),
          constant(9000, 9013, 0.1f),
          {20000, 20500, 0.5}},
         uneven,
         {}},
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
