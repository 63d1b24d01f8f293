/*
 * Tests the sampler's front end, TSSampler, which owns the audio-unit node (internalAU) and
 * through it the kernel. The tests cover registration, how the settings initializer and each
 * setter reach kernel addresses, pitch and release behaviour, and sample loading from files held
 * in memory and from a WavPack file on disk. MemoryAudioFile serves channels from memory and can
 * be told to fail reading or to claim a false frame count, which drives the loader's checks. The
 * fixture makes a new sampler for each test; tests that render call allocate first, and kernel()
 * reaches the kernel to inspect what the front end delivered.
 */
#include "Sound/Engine/TSSampler.h"
#include "Sound/Engine/TSSamplerParameters.h"
#include "audio/ComponentRegistry.h"
#include "tests/TestSupport/Engine/EngineTestSupport.h"
#include "tests/TestSupport/PitchMeasure.h"

#include <gtest/gtest.h>
#include <wavpack/wavpack.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <unistd.h>

namespace tessaly {
namespace {

using test::makeSampler;
using test::renderNode;

// An audio file held in memory, as the file reader would hand it over.
class MemoryAudioFile : public audio::AudioFile {
public:
    // A claimedFrames of -1 reports the real length. Any value of 0 or more overrides frameCount,
    // while readChannels still returns the real data.
    MemoryAudioFile(double rate, std::vector<std::vector<float>> channels, bool readable = true,
                    int64_t claimedFrames = -1)
        : rate_(rate), channels_(std::move(channels)), readable_(readable), claimedFrames_(claimedFrames) {}

    const std::string& path() const override { return path_; }
    double sampleRate() const override { return rate_; }
    int64_t frameCount() const override {
        if (claimedFrames_ >= 0) return claimedFrames_;
        return channels_.empty() ? 0 : static_cast<int64_t>(channels_[0].size());
    }
    int channelCount() const override { return static_cast<int>(channels_.size()); }
    // When unreadable it returns nullopt and leaves error untouched.
    std::optional<std::vector<std::vector<float>>> readChannels(foundation::Error* error) override {
        if (!readable_) return std::nullopt;
        return channels_;
    }

private:
    std::string path_ = "memory.wav";
    double rate_;
    std::vector<std::vector<float>> channels_;
    bool readable_;
    int64_t claimedFrames_;
};

// The sample is rooted at root and mapped up to note 127, and both velocity bounds are set to -1.
TSSampleDescriptor rootDescriptor(int root) {
    TSSampleDescriptor descriptor;
    descriptor.noteNumber = root;
    descriptor.noteFrequency = test::noteFrequency(root);
    descriptor.maximumNoteNumber = 127;
    descriptor.minimumVelocity = -1;
    descriptor.maximumVelocity = -1;
    return descriptor;
}

class TSSamplerTest : public ::testing::Test {
protected:
    void SetUp() override {
        sampler = makeSampler(0.5);
        ASSERT_NE(sampler->internalAU, nullptr);
    }
    void allocate(double rate = 48000.0) { ASSERT_TRUE(sampler->allocateRenderResources(rate, 2, 512)); }
    // The file holds one channel: a 96000-frame sine at the root note's frequency, 2 s at 48000
    // Hz. Playing the root note should therefore sound at that same frequency.
    void loadSine(int root = 60, double rate = 48000.0) {
        auto file = std::make_shared<MemoryAudioFile>(
            rate, std::vector<std::vector<float>>{test::sine(test::noteFrequency(root), rate, 96000)});
        sampler->loadSampleFile(rootDescriptor(root), file);
        sampler->buildSimpleKeyMap();
    }
    // The reference points into the node, so it is valid only while sampler lives.
    TSSamplerDSP& kernel() { return *sampler->internalAU->samplerDSP(); }

    std::unique_ptr<TSSampler> sampler;
};

// The codes are compared as raw numbers, and the registry must hold the same name and version for
// this description.
TEST_F(TSSamplerTest, RegistersTheSamplerComponentUnderItsCodes) {
    const auto& description = TSSampler::componentDescription();
    EXPECT_EQ(description.componentType, 0x61756D75u);
    EXPECT_EQ(description.componentSubType, 0x54537373u);
    EXPECT_EQ(description.componentManufacturer, 0x536E726Cu);
    EXPECT_EQ(description.componentFlags, 2u);
    EXPECT_EQ(description.componentFlagsMask, 0u);
    const auto registration = audio::ComponentRegistry::registration(description);
    ASSERT_TRUE(registration);
    EXPECT_EQ(registration->name, "Local TSSampler");
    EXPECT_EQ(registration->version, 4294967295u);
    EXPECT_NE(sampler->masterVolumeParameter(), nullptr);
    EXPECT_NE(sampler->filterEnvelopeVelocityScalingParameter(), nullptr);
    EXPECT_EQ(sampler->isMonophonicParameter()->identifier(), "monophonic");
}

TEST_F(TSSamplerTest, InitializerPushesEveryValueToItsAddressImmediately) {
    // A value for every parameter, each different from the table's initial one where it can be.
    const TSSamplerSettings settings{.masterVolume = 0.8,
                                     .pitchBend = 0.5,
                                     .vibratoDepth = 0.3,
                                     .vibratoFrequency = 6.0,
                                     .voiceVibratoDepth = 0.2,
                                     .voiceVibratoFrequency = 7.0,
                                     .filterCutoff = 9.0,
                                     .filterStrength = 30.0,
                                     .filterResonance = 6.0,
                                     .glideRate = 0.25,
                                     .attackDuration = 0.1,
                                     .holdDuration = 0.2,
                                     .decayDuration = 0.3,
                                     .sustainLevel = 0.7,
                                     .releaseHoldDuration = 0.4,
                                     .releaseDuration = 1.5,
                                     .filterAttackDuration = 0.15,
                                     .filterDecayDuration = 0.25,
                                     .filterSustainLevel = 0.6,
                                     .filterReleaseDuration = 0.35,
                                     .filterEnable = false,
                                     .restartVoiceLFO = true,
                                     .pitchAttackDuration = 0.45,
                                     .pitchDecayDuration = 0.55,
                                     .pitchSustainLevel = 0.5,
                                     .pitchReleaseDuration = 0.65,
                                     .pitchADSRSemitones = 2.0,
                                     .loopThruRelease = true,
                                     .isMonophonic = false,
                                     .isLegato = true,
                                     .keyTrackingFraction = 0.5,
                                     .filterEnvelopeVelocityScaling = 0.9};
    // Each value with the address it must reach.
    std::vector<std::pair<uint64_t, double>> arguments;
// TS_SAMPLER_PARAMETER_TABLE invokes TS_SETTING_VALUE once per table row with a settings field and
// its address. arguments therefore pairs each value with its address in table order, and the size
// check proves all 32 rows were seen. Booleans become 0 or 1.
#define TS_SETTING_VALUE(property, address, ...)                                                             \
    arguments.emplace_back(address, static_cast<double>(settings.property));
    TS_SAMPLER_PARAMETER_TABLE(TS_SETTING_VALUE)
#undef TS_SETTING_VALUE
    ASSERT_EQ(arguments.size(), 32u);
    // custom has no render resources and is never rendered, so the read-backs below show that the
    // initializer writes every address immediately.
    auto custom = std::make_unique<TSSampler>(settings);
    auto& dsp = *custom->internalAU->samplerDSP();
    for (const auto& [address, value] : arguments)
        EXPECT_NEAR(dsp.getParameter(address), value, 1e-5) << "address " << address;
    EXPECT_TRUE(custom->restartVoiceLFO());
    EXPECT_FALSE(custom->filterEnable());
    EXPECT_FALSE(custom->isMonophonic());
    EXPECT_TRUE(custom->isLegato());
    EXPECT_EQ(custom->glideRate(), 0.25);
    // The settings carry no ramp duration, so the node keeps the default.
    EXPECT_EQ(custom->rampDuration(), audio::defaultRampDuration);
}

TEST_F(TSSamplerTest, SettersSendOnlyChangedValuesByTheirParametersRoute) {
    allocate();
    // recorded is the value the sampler already holds, changed is a new value, throughTree says
    // whether the setter writes through the parameter tree, and stored says whether the node
    // records the value in storedProperty.
    struct Case {
        uint64_t address;
        void (*set)(TSSampler&, double);
        double recorded;
        double changed;
        float elsewhere; // written behind the node's back
        bool throughTree;
        bool stored;
    } cases[] = {
        {pitchBendAddress, [](TSSampler& s, double v) { s.set_pitchBend(v); }, 0.0, 0.5, 0.25f, true, false},
        {glideRateAddress, [](TSSampler& s, double v) { s.set_glideRate(v); }, 0.0, 0.5, 0.25f, true, false},
        {attackDurationAddress, [](TSSampler& s, double v) { s.set_attackDuration(v); }, 0.0, 0.2, 0.125f,
         false, true},
        {pitchADSRSemitonesAddress, [](TSSampler& s, double v) { s.set_pitchADSRSemitones(v); }, 0.0, 3.0,
         0.25f, false, true},
        {filterEnableAddress, [](TSSampler& s, double v) { s.set_filterEnable(v != 0.0); }, 0.0, 1.0, 1.0f,
         false, true},
        {keyTrackingAddress, [](TSSampler& s, double v) { s.set_keyTrackingFraction(v); }, 1.0, 0.5, 0.25f,
         false, true},
    };
    int treeWrites = 0;
    const auto tree = sampler->internalAU->parameterTree();
    // The observer counts tree writes, which separates setters routed through the tree from those
    // that write to the node directly.
    const auto token =
        tree->tokenByAddingParameterObserver([&treeWrites](audio::ParameterAddress, float) { ++treeWrites; });
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "address " << c.address);
        const double storedBefore = sampler->internalAU->storedProperty(c.address);
        // The kernel gets a different value while the sampler's recorded value stays the same. The
        // counter is reset after this write so that it is not counted.
        sampler->internalAU->setParameterImmediately(c.address, c.elsewhere);
        treeWrites = 0;
        // Setting the already recorded value must send nothing: the kernel keeps elsewhere, and
        // storedProperty is untouched.
        c.set(*sampler, c.recorded);
        renderNode(*sampler, 16);
        EXPECT_EQ(kernel().getParameter(c.address), c.elsewhere) << "an unchanged value is not sent";
        if (c.stored) {
            EXPECT_EQ(sampler->internalAU->storedProperty(c.address), storedBefore);
        }

        // A new value must reach the kernel within one chunk, and it counts exactly one tree write
        // only for setters routed through the tree.
        c.set(*sampler, c.changed);
        renderNode(*sampler, 16);
        EXPECT_FLOAT_EQ(kernel().getParameter(c.address), static_cast<float>(c.changed));
        EXPECT_EQ(treeWrites, c.throughTree ? 1 : 0);
        if (c.stored) {
            EXPECT_EQ(sampler->internalAU->storedProperty(c.address), c.changed);
        }
    }
    // The getters return the last values given to the setters: 0.5 for pitch bend and on for the
    // filter.
    EXPECT_EQ(sampler->pitchBend(), 0.5);
    EXPECT_TRUE(sampler->filterEnable());
    tree->removeParameterObserver(token);
}

TEST_F(TSSamplerTest, CutoffChangeReachesTheKernelAtTheNextChunk) {
    allocate();
    loadSine();
    sampler->play(60, 100);
    renderNode(*sampler, 64);
    sampler->set_filterCutoff(8.0);
    // Before any render the kernel still holds the initial cutoff of 4; the new value arrives with
    // the next 16-frame chunk.
    EXPECT_EQ(kernel().cutoffMultiple, 4.0f);
    renderNode(*sampler, 16);
    EXPECT_EQ(kernel().cutoffMultiple, 8.0f);
}

// Unlike the other setters, set_rampDuration sends its value even when unchanged: after the node's
// ramp is set to 0 directly, setting the already recorded 0.05 again brings the kernel back to
// 0.05 without a render.
TEST_F(TSSamplerTest, RampDurationAlwaysAppliesToAllElevenRamps) {
    allocate();
    sampler->set_rampDuration(0.05);
    sampler->internalAU->setParameter(rampDurationAddress, 0.0f);
    sampler->set_rampDuration(0.05); // the recorded value already: sent all the same
    EXPECT_EQ(sampler->internalAU->storedProperty(rampDurationAddress), 0.05);
    EXPECT_FLOAT_EQ(kernel().getParameter(rampDurationAddress), 0.05f);

    // halfway is midway between the kernel's starting value and the target. For example, master
    // volume goes from 1 to 0.5 so halfway is 0.75, and cutoff goes from 4 to 8 so halfway is 6.
    struct Case {
        void (TSSampler::*set)(double);
        double value;
        float TSCoreSampler::*field;
        float halfway;
    } cases[] = {
        {&TSSampler::set_masterVolume, 0.5, &TSCoreSampler::masterVolume, 0.75f},
        {&TSSampler::set_pitchBend, 2.0, &TSCoreSampler::pitchOffset, 1.0f},
        {&TSSampler::set_vibratoDepth, 1.0, &TSCoreSampler::vibratoDepth, 0.5f},
        {&TSSampler::set_vibratoFrequency, 7.0, &TSCoreSampler::vibratoFrequency, 6.0f},
        {&TSSampler::set_voiceVibratoDepth, 1.0, &TSCoreSampler::voiceVibratoDepth, 0.5f},
        {&TSSampler::set_voiceVibratoFrequency, 9.0, &TSCoreSampler::voiceVibratoFrequency, 7.0f},
        {&TSSampler::set_filterCutoff, 8.0, &TSCoreSampler::cutoffMultiple, 6.0f},
        {&TSSampler::set_filterStrength, 40.0, &TSCoreSampler::filterEnvelopeStrength, 30.0f},
        {&TSSampler::set_filterResonance, -20.0, &TSCoreSampler::linearResonance, 5.5f},
        {&TSSampler::set_glideRate, 2.0, &TSCoreSampler::glideRate, 1.0f},
        {&TSSampler::set_pitchADSRSemitones, 4.0, &TSCoreSampler::pitchADSRSemitones, 2.0f},
    };
    // All eleven setters run at the same instant, so their ramps share one start. Resonance ramps
    // its linear factor from 1 (0 dB) to 10 (-20 dB), so halfway is 5.5, not the factor for -10
    // dB.
    for (const auto& c : cases)
        (sampler.get()->*c.set)(c.value);
    // 0.05 s at 48000 Hz is 2400 samples: the chunk at 1200 samples is halfway.
    renderNode(*sampler, 1216);
    for (const auto& c : cases)
        EXPECT_NEAR(kernel().*c.field, c.halfway, 1e-4) << "set to " << c.value;
}

// Pitch bend is in semitones: note 60 with +12 matches note 72, and note 64 with -4 matches note
// 60. The tolerance is 0.1% of the expected frequency.
TEST_F(TSSamplerTest, PlaysTheSampleAtTheNotesPitchAndWithPitchBend) {
    allocate();
    loadSine();
    struct Case {
        uint8_t note;
        double bend;
        double frequency;
    } cases[] = {{60, 0.0, 261.6256}, {72, 0.0, 523.2511}, {60, 12.0, 523.2511}, {64, -4.0, 261.6256}};
    for (const auto& c : cases) {
        sampler->set_pitchBend(c.bend);
        sampler->play(c.note, 100);
        const auto out = renderNode(*sampler, 24000);
        EXPECT_NEAR(pitch_measure::frequency(std::span(out.left).subspan(2000, 22000), 48000.0), c.frequency,
                    c.frequency * 0.001)
            << "note " << int(c.note) << " bend " << c.bend;
        // The note is silenced and 512 more frames rendered, so no voice carries over into the
        // next case, whose bend is set first.
        sampler->silence(c.note);
        renderNode(*sampler, 512);
    }
}

TEST_F(TSSamplerTest, StopLetsTheReleaseRingWhileSilenceCutsAtOnce) {
    allocate();
    loadSine();
    sampler->play(60, 127);
    sampler->play(64, 127);
    renderNode(*sampler, 2048);
    // stop lets note 60 release while silence ends note 64 at once, so one voice remains after 512
    // frames. The next 4800 frames are 0.1 s at 48000 Hz, and the 48000 after that give the
    // release a full second to end.
    sampler->stop(60);
    sampler->silence(64);
    renderNode(*sampler, 512);
    EXPECT_EQ(kernel().activeVoiceCount(), 1);
    EXPECT_GT(test::peak(renderNode(*sampler, 4800).left), 0.05) << "note 60 is still releasing after 0.1 s";
    renderNode(*sampler, 48000);
    EXPECT_EQ(kernel().activeVoiceCount(), 0);
}

TEST_F(TSSamplerTest, LoadsFilesPlanarAndSkipsUnreadableOnes) {
    allocate(44100.0);
    auto stereo = std::make_shared<MemoryAudioFile>(
        44100.0,
        std::vector<std::vector<float>>{std::vector<float>(1000, 0.25f), std::vector<float>(1000, -0.5f)});
    sampler->loadSampleFile(rootDescriptor(60), stereo);
    sampler->buildSimpleKeyMap();
    sampler->play(60, 127);
    const auto out = renderNode(*sampler, 64);
    // Frame 40 of each output channel equals its own planar channel's constant, so the channels
    // must stay separate and in order.
    EXPECT_FLOAT_EQ(out.left[40], 0.25f);
    EXPECT_FLOAT_EQ(out.right[40], -0.5f);

    // Unreadable, or claiming far more frames than it holds (the claim alone
    // would ask for half a terabyte): neither is loaded.
    const std::shared_ptr<audio::AudioFile> broken[] = {
        std::make_shared<MemoryAudioFile>(
            44100.0, std::vector<std::vector<float>>{std::vector<float>(1000, 0.25f)}, false),
        std::make_shared<MemoryAudioFile>(
            44100.0, std::vector<std::vector<float>>(64, std::vector<float>(1000, 0.25f)), true,
            std::numeric_limits<int32_t>::max()),
    };
    // Unloading first keeps the earlier stereo sample from answering note 60, and silence ends any
    // voice still holding it, so a zero peak means the broken file loaded nothing.
    for (const auto& file : broken) {
        sampler->unloadAllSamples();
        sampler->loadSampleFile(rootDescriptor(60), file);
        sampler->buildSimpleKeyMap();
        sampler->silence(60);
        sampler->play(60, 127);
        EXPECT_EQ(test::peak(renderNode(*sampler, 64).left), 0.0);
    }
}

// No allocate here: without render resources, play and stop-all change the voice count at once.
TEST_F(TSSamplerTest, StopAllVoicesStopsAtOnceWhenTheEngineIsNotRendering) {
    loadSine();
    sampler->play(60, 127);
    sampler->play(62, 127);
    EXPECT_EQ(kernel().activeVoiceCount(), 2);
    sampler->stopAllVoices();
    EXPECT_EQ(kernel().activeVoiceCount(), 0);
    sampler->restartVoices();
    sampler->play(60, 127);
    EXPECT_EQ(kernel().activeVoiceCount(), 1);
}

// One and six channels are refused. After a 2-channel, 512-frame allocation, a mono buffer and a
// 1024-frame buffer must both come back as zeros over their prefilled 1.0.
TEST_F(TSSamplerTest, RendersSilenceForUnsupportedFormatsInsteadOfReadingPastTheBuffers) {
    EXPECT_FALSE(sampler->allocateRenderResources(48000.0, 1, 512));
    EXPECT_FALSE(sampler->allocateRenderResources(48000.0, 6, 512));
    allocate();
    loadSine();
    sampler->play(60, 127);
    std::vector<float> mono(512, 1.0f);
    float* channels[1] = {mono.data()};
    sampler->render({channels, 1, 512});
    EXPECT_EQ(test::peak(mono), 0.0);
    std::vector<float> left(1024, 1.0f), right(1024, 1.0f);
    float* stereo[2] = {left.data(), right.data()};
    sampler->render({stereo, 2, 1024});
    EXPECT_EQ(test::peak(left), 0.0) << "more frames than allocated";
}

// WavPack calls this to write each block, passing the FILE* back as id. It returns 1 only when all
// count bytes were written.
int writeBlock(void* id, void* data, int32_t count) {
    return std::fwrite(data, 1, static_cast<size_t>(count), static_cast<FILE*>(id)) ==
           static_cast<size_t>(count);
}

TEST_F(TSSamplerTest, LoadsWavPackCompressedSamples) {
    // The process id in the name keeps test processes that run at the same time from sharing one
    // file.
    const auto path = std::filesystem::temp_directory_path() / ("engine-" + std::to_string(getpid()) + ".wv");
    const auto sine = test::sine(test::noteFrequency(60), 48000.0, 48000);
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        WavpackContext* context = WavpackOpenFileOutput(writeBlock, file, nullptr);
        WavpackConfig config{};
        config.bits_per_sample = 16;
        config.bytes_per_sample = 2;
        config.num_channels = 1;
        config.channel_mask = 4;
        config.sample_rate = 48000;
        ASSERT_TRUE(WavpackSetConfiguration64(context, &config, static_cast<int64_t>(sine.size()), nullptr));
        ASSERT_TRUE(WavpackPackInit(context));
        std::vector<int32_t> pcm(sine.size());
        for (size_t i = 0; i < sine.size(); ++i)
            pcm[i] = static_cast<int32_t>(std::lround(sine[i] * 32767.0f));
        ASSERT_TRUE(WavpackPackSamples(context, pcm.data(), static_cast<uint32_t>(pcm.size())));
        ASSERT_TRUE(WavpackFlushSamples(context));
        WavpackCloseFile(context);
        std::fclose(file);
    }
    allocate();
    // The second path does not exist, and the test requires it to add nothing, so note 72 plays
    // the root-60 sample an octave up at 523.2511 Hz.
    sampler->loadCompressedSampleFile({rootDescriptor(60), path.string()});
    sampler->loadCompressedSampleFile({rootDescriptor(72), (path.string() + ".missing")});
    sampler->buildSimpleKeyMap();
    sampler->play(72, 127);
    // At twice the speed, 24000 output frames read the 48000-frame sample exactly once through.
    const auto out = renderNode(*sampler, 24000);
    EXPECT_NEAR(test::peak(out.left, 2000), 0.5, 0.01);
    EXPECT_NEAR(pitch_measure::frequency(std::span(out.left).subspan(2000, 22000), 48000.0), 523.2511, 0.5);
    std::filesystem::remove(path);
}

} // namespace
} // namespace tessaly
