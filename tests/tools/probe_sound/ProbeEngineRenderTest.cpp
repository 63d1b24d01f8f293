// The probe's engine-render command, run as a separate process on a generated sample.

#include "../ProbePath.h"
#include "audio/io/WavWriter.h"
#include "tests/TestSupport/PitchMeasure.h"
#include "tests/TestSupport/ProcessRun.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The sample is written, and the output measured, at this rate.
constexpr double rate = 48000.0;

using process_run::quoted;

class ProbeEngineRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, which is why it is given the string's writable
        // buffer.
        std::string pattern = (fs::temp_directory_path() / "tessaly-engine-render-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        // One channel of 48000 frames holds one second of 440 Hz at amplitude 0.5, which matches
        // the --root 69 passed to the probe.
        std::vector<std::vector<float>> sine(1, std::vector<float>(48000));
        for (size_t i = 0; i < sine[0].size(); ++i)
            sine[0][i] = float(0.5 * std::sin(2 * M_PI * 440.0 * double(i) / rate));
        audio::WavWriter::write((root_ / "a4.wav").string(), sine, rate);
    }
    // Removing the whole folder also removes notes.txt and out.wav between tests.
    void TearDown() override { fs::remove_all(root_); }

    // Each call overwrites notes.txt. The temporary stream closes at the end of the statement, so
    // the file is complete before the probe reads it.
    std::string script(const std::string& text) {
        const auto path = root_ / "notes.txt";
        std::ofstream(path) << text;
        return path.string();
    }

    // Runs engine-render on a4.wav; returns the exit status and what it printed.
    std::pair<int, std::string> run(const std::string& notes, const std::string& extra = "") {
        const std::string command = quoted(probePath()) + " engine-render --sample " +
                                    quoted(root_ / "a4.wav") + " --root 69 --notes " + quoted(notes) +
                                    " --out " + quoted(root_ / "out.wav") + " " + extra;
        // Errors are merged into the output because the usage messages the tests look for are
        // printed there.
        const auto result = process_run::runShell(command, {.mergeErrors = true});
        return {result.status, result.output};
    }

    // Steps through the interleaved frames by channel count to keep the first sample of each
    // frame. It returns an empty vector if out.wav cannot be opened.
    std::vector<float> left() {
        SF_INFO info{};
        SNDFILE* file = sf_open((root_ / "out.wav").c_str(), SFM_READ, &info);
        if (!file) return {};
        std::vector<float> frames(size_t(info.frames * info.channels));
        sf_readf_float(file, frames.data(), info.frames);
        sf_close(file);
        std::vector<float> channel;
        for (size_t i = 0; i < frames.size(); i += size_t(info.channels))
            channel.push_back(frames[i]);
        return channel;
    }

    fs::path root_;
};

TEST_F(ProbeEngineRenderTest, PlaysTheScriptAtPitchAndTakesSettingsByPropertyName) {
    // Note 81 lies an octave above the root 69, so the sine must sound at 880 Hz. The 144000
    // frames reported are 3 s at 48000 Hz.
    const auto [status, out] = run(script("0.0 on 81 1.0\n0.5 set masterVolume 0\n1.0 off 81\n"),
                                   "--set releaseDuration=0.1 --block 256");
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("frames: 144000\n"), std::string::npos) << out;
    const auto sound = left();
    ASSERT_EQ(sound.size(), 144000u);
    // Frames 4800 to 19200 cover 0.1 to 0.4 s, after the onset and before the volume drops at 0.5
    // s.
    const auto before = std::span(sound).subspan(4800, 14400);
    EXPECT_NEAR(pitch_measure::frequency(before, rate), 880.0, 2.0);
    EXPECT_GT(pitch_measure::rms(before), 0.1);
    // Frames 26400 to 40800 cover 0.55 to 0.85 s, after masterVolume is set to 0 and before the
    // note is released at 1.0 s.
    EXPECT_LT(pitch_measure::rms(std::span(sound).subspan(26400, 14400)), 1e-6) << "volume set to 0 at 0.5 s";
}

TEST_F(ProbeEngineRenderTest, SettingsThatOnceRanAwayRenderFiniteAndBounded) {
    // These settings are combined on one note. The probe must report "finite: yes", and every
    // sample read back must be finite and below 64 in magnitude.
    const auto [status, out] =
        run(script("0.0 on 69 1.0\n2.0 off 69\n"),
            "--set filterEnable=1 --set keyTrackingFraction=-1 --set filterCutoff=1000 --set vibratoDepth=24 "
            "--set vibratoFrequency=200");
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("finite: yes\n"), std::string::npos) << out;
    for (const float value : left())
        ASSERT_TRUE(std::isfinite(value) && std::fabs(value) < 64.0f);
}

TEST_F(ProbeEngineRenderTest, UnknownNamesAndOutOfRangeValuesAreUsageErrors) {
    const std::string notes = script("0.0 on 69 1.0\n");
    // Each bad option is paired with the text its usage error must contain, and each must end the
    // probe with status 2.
    for (const auto& [extra, message] :
         {std::pair<std::string, std::string>{"--set cutoff=4", "unknown parameter \"cutoff\""},
          {"--set vibratoDepth=25", "vibratoDepth takes values from 0 to 24"},
          {"--set keyTrackingFraction", "--set takes NAME=VALUE"},
          {"--block 0", "the block is"}}) {
        const auto [status, out] = run(notes, extra);
        EXPECT_EQ(status, 2) << extra;
        EXPECT_NE(out.find(message), std::string::npos) << extra << ": " << out;
    }
    // A value out of range inside the script is also a usage error, and its message names the time
    // of the script line.
    const auto [status, out] = run(script("0.5 set filterCutoff 2000\n"));
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("at 0.5 s: parameter filterCutoff takes values from 1 to 1000"), std::string::npos)
        << out;
}

} // namespace
