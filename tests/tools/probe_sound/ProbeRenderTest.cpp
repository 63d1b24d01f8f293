// The probe's render and prepare-exs commands, run as a separate process on generated
// instruments and on the built-in grand piano.

#include "../../Players/InstrumentFixtures.h"
#include "../../audio/units/PitchMeasure.h"
#include "ProbeProcess.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

using probe_process::quoted;

class ProbeRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tessaly-probe-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        std::ofstream(root_ / "a4.txt") << "0.0 on 69 0.9\n0.8 off 69\n";
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs the probe; returns its exit status and standard output.
    std::pair<int, std::string> probe(const std::string& arguments) {
        const char* bundle = std::getenv("TESSALY_BUNDLE");
        const std::string command = "TESSALY_HOME=" + quoted(root_ / "home") +
                                    " TESSALY_BUNDLE=" + quoted(bundle ? bundle : "") + " " +
                                    quoted(TESSALY_PROBE) + " " + arguments + " 2>&1";
        return probe_process::run(command);
    }

    // Renders the script of a4.txt and returns the left channel of the result.
    std::vector<float> render(const std::string& instrument, const std::string& extra = "") {
        const std::string wav = (root_ / "out.wav").string();
        const auto [status, out] = probe("render --instrument " + quoted(instrument) + " --notes " +
                                         quoted(root_ / "a4.txt") + " --out " + quoted(wav) + " " + extra);
        EXPECT_EQ(status, 0) << out;
        SF_INFO info{};
        SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
        if (!file) return {};
        std::vector<float> frames(std::size_t(info.frames * info.channels));
        sf_readf_float(file, frames.data(), info.frames);
        sf_close(file);
        rate_ = info.samplerate;
        std::vector<float> left;
        for (sf_count_t i = 0; i < info.frames; ++i)
            left.push_back(frames[std::size_t(i * info.channels)]);
        return left;
    }

    fs::path root_;
    int rate_ = 0;
};

// Fundamental by autocorrelation (for tones richer than a sine).
double fundamental(const std::vector<float>& x, std::size_t from, int rate) {
    double best = 0;
    int bestLag = 0;
    for (int lag = rate / 2000; lag <= rate / 50; ++lag) {
        double sum = 0;
        for (std::size_t i = from; i < from + 8192; ++i)
            sum += double(x[i]) * x[i + std::size_t(lag)];
        if (sum > best) best = sum, bestLag = lag;
    }
    return bestLag ? double(rate) / bestLag : 0.0;
}

} // namespace

TEST_F(ProbeRenderTest, RendersSoundBanksAndExsInstrumentsAtPitch) {
    fs::create_directories(root_ / "Banks");
    sound_bank_fixture::writeSf2((root_ / "Banks" / "sine.sf2").string());
    sound_bank_fixture::writeDls((root_ / "Banks" / "sine.dls").string());
    instrument_fixtures::exsInstrument(root_ / "Kit", "Kit");
    for (const fs::path& instrument :
         {root_ / "Banks" / "sine.sf2", root_ / "Banks" / "sine.dls", root_ / "Kit" / "Kit.exs"}) {
        const auto left = render(instrument.string(), "--sample-rate 48000");
        ASSERT_GT(left.size(), 48000u) << instrument;
        EXPECT_EQ(rate_, 48000);
        const auto steady = std::span(left).subspan(4800, 24000);
        EXPECT_NEAR(pitch_measure::cents(pitch_measure::frequency(steady, rate_), 440.0), 0.0, 3.0)
            << instrument;
        EXPECT_LT(pitch_measure::rms(std::span(left).subspan(left.size() - 4800)), 1e-3)
            << instrument << " released";
    }
}

TEST_F(ProbeRenderTest, RendersTheBuiltInGrandPianoAndTracesTheCalls) {
    const std::string wav = (root_ / "piano.wav").string();
    const auto [status, out] = probe("render --instrument '${bundle}/Instruments/Grand Piano' --notes " +
                                     quoted(root_ / "a4.txt") + " --out " + quoted(wav) + " --trace");
    ASSERT_EQ(status, 0);
    EXPECT_NE(out.find("player.play(69, 0.9) -> velocity 114"), std::string::npos) << out;
    EXPECT_NE(out.find("player.stop(69)"), std::string::npos) << out;
    EXPECT_NE(out.find("node.allocateRenderResources"), std::string::npos) << out;
    EXPECT_NE(out.find("sample added: 60"), std::string::npos) << out;
    EXPECT_NE(out.find("sampler.play(69, velocity 114)"), std::string::npos) << out;
    EXPECT_NE(out.find("sampler.stop(69)"), std::string::npos) << out;

    const auto left = render("${bundle}/Instruments/Grand Piano");
    ASSERT_GT(left.size(), 44100u);
    EXPECT_NEAR(pitch_measure::cents(fundamental(left, 4410, rate_), 440.0), 0.0, 30.0);
}

TEST_F(ProbeRenderTest, TracesTheCallsThatReachTheSamplerUnit) {
    fs::create_directories(root_ / "Banks");
    sound_bank_fixture::writeSf2((root_ / "Banks" / "sine.sf2").string());
    const auto [status, out] =
        probe("render --instrument " + quoted(root_ / "Banks" / "sine.sf2") + " --notes " +
              quoted(root_ / "a4.txt") + " --out " + quoted(root_ / "bank.wav") + " --trace");
    ASSERT_EQ(status, 0) << out;
    for (const char* call :
         {"unit.loadSoundBank(", "program 0, bank MSB 121 LSB 0)", "unit.globalTuning = 0 cents",
          "unit.startNote(69, velocity 114)", "unit.stopNote(69)"})
        EXPECT_NE(out.find(call), std::string::npos) << call << "\n" << out;
    EXPECT_LT(out.find("player.play(69"), out.find("unit.startNote(69")) << out;
}

TEST_F(ProbeRenderTest, PrepareExsPrintsTheCopyAndWhereItsSamplesResolve) {
    instrument_fixtures::exsInstrument(root_ / "Kit", "Kit");
    const auto [status, out] = probe("prepare-exs " + quoted(root_ / "Kit" / "Kit.exs"));
    ASSERT_EQ(status, 0) << out;
    const fs::path copy = root_ / "home" / "Documents" / "Sounds" / "Kit";
    EXPECT_EQ(out, (copy / "FixedPathInstrument.exs").string() +
                       "\nFixedPath/Sounds/Kit/FixedPathSamples/a.wav -> " +
                       (copy / "FixedPathSamples" / "a.wav").string() + "\n");
    EXPECT_EQ(probe("prepare-exs " + quoted(root_ / "missing.exs")).first, 1);
}
