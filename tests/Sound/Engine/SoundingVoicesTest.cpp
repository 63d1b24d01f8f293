#include "tests/TestSupport/Engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <tuple>
#include <vector>

namespace tessaly {
namespace {

// Voices taken and freed in every way the engine knows, many at once, without the filter:
// notes that end with their sample, with their release, at once, under the pedal, by a stop
// of all voices, a 65th note with every voice busy, notes played again while they sound, and
// a monophonic legato line. Which slots sound changes all the time; the output must not
// depend on how the render finds them.

constexpr double rate = 48000.0;

struct Step {
    double at;
    std::function<void(TSSampler&)> command;
};

std::vector<float> tone(int channels, int frames, double frequency) {
    std::vector<float> data(static_cast<size_t>(channels * frames));
    for (int channel = 0; channel < channels; ++channel) {
        for (int i = 0; i < frames; ++i) {
            const double t = i / rate;
            data[static_cast<size_t>(channel * frames + i)] =
                static_cast<float>(0.2 * std::sin(2.0 * std::numbers::pi * frequency * (1.0 + channel) * t) +
                                   0.1 * std::sin(2.0 * std::numbers::pi * frequency * 3.0 * t));
        }
    }
    return data;
}

std::vector<Step> script() {
    std::vector<Step> steps;
    // Forty notes, five milliseconds apart; the low ones end with their short sample.
    for (int k = 0; k < 40; ++k) {
        steps.push_back({0.005 * k, [k](TSSampler& s) {
                             s.play(static_cast<uint8_t>(36 + k), static_cast<uint8_t>(40 + 2 * k));
                         }});
    }
    // Every third one released, every seventh stopped at once, a few played again.
    for (int k = 0; k < 40; k += 3)
        steps.push_back({0.25 + 0.003 * k, [k](TSSampler& s) { s.stop(static_cast<uint8_t>(36 + k)); }});
    for (int k = 1; k < 40; k += 7)
        steps.push_back({0.3, [k](TSSampler& s) { s.silence(static_cast<uint8_t>(36 + k)); }});
    for (int k = 2; k < 40; k += 5)
        steps.push_back({0.32, [k](TSSampler& s) { s.play(static_cast<uint8_t>(36 + k), 110); }});
    // More notes than voices: the ones past 64 are dropped.
    for (int k = 0; k < 70; ++k) {
        steps.push_back({0.4 + 0.001 * k, [k](TSSampler& s) {
                             s.play(static_cast<uint8_t>(20 + k), static_cast<uint8_t>(30 + k));
                         }});
    }
    steps.push_back({0.5, [](TSSampler& s) { s.sustainPedal(true); }});
    for (int k = 0; k < 70; k += 2)
        steps.push_back({0.52, [k](TSSampler& s) { s.stop(static_cast<uint8_t>(20 + k)); }});
    steps.push_back({0.7, [](TSSampler& s) { s.sustainPedal(false); }});
    steps.push_back({0.9, [](TSSampler& s) { s.stopAllVoices(); }});
    steps.push_back({0.92, [](TSSampler& s) { s.play(60, 100); }});
    steps.push_back({0.95, [](TSSampler& s) {
                         s.restartVoices();
                         for (uint8_t note : {48, 55, 60, 64, 67, 79})
                             s.play(note, 90);
                     }});
    steps.push_back({1.2, [](TSSampler& s) {
                         for (uint8_t note : {48, 55, 60, 64, 67, 79})
                             s.stop(note);
                     }});
    // A monophonic legato line on voice 0, then back to chords.
    steps.push_back({1.4, [](TSSampler& s) {
                         s.set_isMonophonic(true);
                         s.set_isLegato(true);
                         s.play(60, 100);
                     }});
    steps.push_back({1.45, [](TSSampler& s) { s.play(64, 100); }});
    steps.push_back({1.5, [](TSSampler& s) { s.stop(64); }});
    steps.push_back({1.55, [](TSSampler& s) { s.play(67, 80); }});
    steps.push_back({1.6, [](TSSampler& s) {
                         s.stop(67);
                         s.stop(60);
                     }});
    steps.push_back({1.7, [](TSSampler& s) {
                         s.set_isMonophonic(false);
                         s.set_isLegato(false);
                         for (uint8_t note = 50; note < 80; note += 2)
                             s.play(note, 100);
                     }});
    steps.push_back({1.9, [](TSSampler& s) {
                         for (uint8_t note = 50; note < 80; note += 4)
                             s.stop(note);
                     }});
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.at < b.at; });
    return steps;
}

struct Rendered {
    std::vector<float> out;
    int mostVoices = 0;
};

// A poly voice and the monophonic voice hold the same note for a while: the end of one
// then stops whichever holds it first.
std::vector<Step> sharedNoteScript() {
    return {{0.0,
             [](TSSampler& s) {
                 s.play(72, 100);
                 s.play(60, 90);
             }},
            {0.05,
             [](TSSampler& s) {
                 s.set_isMonophonic(true);
                 s.play(64, 100);
             }},
            // Voice 0 goes back to the lowest held key, 60, which voice 1 sounds too; voice 1's
            // short sample ends soon after, and stops voice 0.
            {0.1, [](TSSampler& s) { s.stop(64); }},
            {0.4, [](TSSampler& s) { s.stop(60); }},
            {0.5, [](TSSampler& s) { s.stop(72); }}};
}

// Renders in blocks of the given length, each step at the end of the block that reaches
// its time or, chunk-aligned, at its time rounded to a whole chunk (the last block shortened
// to end there), so that chunks fall on the same frames whatever the block.
Rendered renderScript(const std::vector<Step>& steps, int block, bool filtered, double seconds,
                      bool chunkAligned = false) {
    TSSampler node(TSSamplerSettings{.vibratoDepth = 0.1,
                                     .vibratoFrequency = 5.0,
                                     .voiceVibratoDepth = 0.2,
                                     .voiceVibratoFrequency = 6.0,
                                     .glideRate = 0.1,
                                     .attackDuration = 0.005,
                                     .decayDuration = 0.1,
                                     .sustainLevel = 0.7,
                                     .releaseDuration = 0.05,
                                     .filterEnable = filtered,
                                     .pitchAttackDuration = 0.01,
                                     .pitchDecayDuration = 0.05,
                                     .pitchADSRSemitones = 0.3});
    node.allocateRenderResources(rate, 2, 512);
    // A short stereo sample for the low notes, a looping mono one for the high ones.
    const auto low = tone(2, static_cast<int>(0.3 * rate), test::noteFrequency(48));
    const auto high = tone(1, static_cast<int>(0.5 * rate), test::noteFrequency(72));
    auto lowSample = test::keyboardWideSample(low, 2, 48, test::noteFrequency(48), rate);
    auto highSample = test::keyboardWideSample(high, 1, 72, test::noteFrequency(72), rate);
    highSample.sampleDescriptor.isLooping = true;
    highSample.sampleDescriptor.loopStartPoint = 0.2f;
    highSample.sampleDescriptor.loopEndPoint = 0.9f;
    node.loadRawSampleData(lowSample);
    node.loadRawSampleData(highSample);
    node.buildSimpleKeyMap();

    Rendered rendered;
    auto& out = rendered.out;
    const auto renderUntil = [&](double until) {
        const auto end = chunkAligned ? 2 * static_cast<size_t>(std::lround(until * rate / 16.0) * 16)
                                      : 2 * static_cast<size_t>(until * rate);
        while (out.size() < end) {
            const int frames =
                chunkAligned ? std::min(block, static_cast<int>((end - out.size()) / 2)) : block;
            const auto piece = test::renderNode(node, frames, block);
            for (size_t i = 0; i < piece.left.size(); ++i) {
                out.push_back(piece.left[i]);
                out.push_back(piece.right[i]);
            }
            rendered.mostVoices =
                std::max(rendered.mostVoices, node.internalAU->samplerDSP()->activeVoiceCount());
        }
    };
    for (const Step& step : steps) {
        renderUntil(step.at);
        step.command(node);
    }
    renderUntil(seconds);
    return rendered;
}

TEST(SoundingVoicesTest, VoicesComingAndGoingRenderAsRecordedBitForBit) {
    // Blocks of 100 frames: every sixth chunk is a short one.
    const auto [out, mostVoices] = renderScript(script(), 100, false, 2.3);
    EXPECT_EQ(mostVoices, 64);
    float peak = 0.0f;
    for (const float value : out)
        peak = std::max(peak, std::fabs(value));
    EXPECT_GT(peak, 0.5f);
    // Recorded from the engine that walked all 64 voices in every chunk.
    EXPECT_EQ(test::bitFingerprint(out), 14228271212279959132u);
}

// The engine renders a long buffer's chunks voice by voice or a batch of voices at a time;
// a buffer of one chunk renders it through every voice. Both give the same bits, filtered or
// not, with voices sharing a note or not.
TEST(SoundingVoicesTest, LongBuffersRenderAsBuffersOfOneChunkBitForBit) {
    for (const bool filtered : {false, true}) {
        for (const auto& [what, steps, seconds] : {std::tuple{"many voices", script(), 2.3},
                                                   std::tuple{"a shared note", sharedNoteScript(), 0.8}}) {
            const auto chunkByChunk = renderScript(steps, 16, filtered, seconds, true).out;
            for (const int block : {128, 512}) {
                const auto longBuffers = renderScript(steps, block, filtered, seconds, true).out;
                EXPECT_EQ(test::firstDifferingFrame(longBuffers, chunkByChunk), -1)
                    << what << (filtered ? ", filtered" : "") << ", blocks of " << block;
            }
        }
    }
}

} // namespace
} // namespace tessaly
