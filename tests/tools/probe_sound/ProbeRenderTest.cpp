// The probe's render and prepare-exs commands, run as a separate process on generated
// instruments and on the built-in grand piano.

#include "../ProbePath.h"
#include "tests/TestSupport/PitchMeasure.h"
#include "tests/TestSupport/ProcessRun.h"
#include "tests/TestSupport/Sound/InstrumentFixtures.h"
#include "tests/TestSupport/TemporaryDirectory.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using process_run::quoted;

class ProbeRenderTest : public ::testing::Test {
protected:
    void SetUp() override { std::ofstream(root_ / "a4.txt") << "0.0 on 69 0.9\n0.8 off 69\n"; }

    // Runs the probe; returns its exit status and standard output.
    std::pair<int, std::string> probe(const std::string& arguments, const fs::path& workingFolder = {}) {
        const char* bundle = std::getenv("TESSALY_BUNDLE");
        const std::string command = (workingFolder.empty() ? "" : "cd " + quoted(workingFolder) + " && ") +
                                    "TESSALY_HOME=" + quoted(root_ / "home") +
                                    " TESSALY_BUNDLE=" + quoted(bundle ? bundle : "") + " " +
                                    quoted(probePath()) + " " + arguments;
        const auto result = process_run::runShell(command, {.mergeErrors = true});
        return {result.status, result.output};
    }

    // Renders a note script and returns the channels of the result.
    std::vector<std::vector<float>> renderScript(const std::string& instrument, const fs::path& script,
                                                 const std::string& extra = "") {
        const std::string wav = (root_ / "out.wav").string();
        const auto [status, out] = probe("render --instrument " + quoted(instrument) + " --notes " +
                                         quoted(script) + " --out " + quoted(wav) + " " + extra);
        EXPECT_EQ(status, 0) << out;
        SF_INFO info{};
        SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
        if (!file) return {};
        std::vector<float> frames(std::size_t(info.frames * info.channels));
        sf_readf_float(file, frames.data(), info.frames);
        sf_close(file);
        rate_ = info.samplerate;
        std::vector<std::vector<float>> channels(std::size_t(info.channels));
        for (sf_count_t i = 0; i < info.frames; ++i)
            for (int c = 0; c < info.channels; ++c)
                channels[std::size_t(c)].push_back(frames[std::size_t(i * info.channels + c)]);
        return channels;
    }

    // A script that strikes the notes together and holds them for 1.5 s.
    fs::path chordScript(const std::vector<int>& notes, double velocity) {
        const fs::path script = root_ / "chord.txt";
        std::ofstream out(script);
        for (const int note : notes)
            out << "0.0 on " << note << " " << velocity << "\n";
        for (const int note : notes)
            out << "1.5 off " << note << "\n";
        return script;
    }

    // Renders the script of a4.txt and returns the left channel of the result.
    std::vector<float> render(const std::string& instrument, const std::string& extra = "") {
        auto channels = renderScript(instrument, root_ / "a4.txt", extra);
        return channels.empty() ? std::vector<float>{} : channels[0];
    }

    TemporaryDirectory folder_;
    const fs::path root_{folder_.path()};
    int rate_ = 0;
};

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
    EXPECT_NEAR(
        pitch_measure::cents(pitch_measure::frequency(std::span(left).subspan(4410, 8192), rate_), 440.0),
        0.0, 5.0);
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

TEST_F(ProbeRenderTest, AnExsWithAnUnenterableFolderIsPreparedAndRenderedWithoutIt) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    instrument_fixtures::exsInstrument(root_ / "Kit", "Kit");
    instrument_fixtures::writeSine(root_ / "Kit" / "Locked" / "b.wav", 100.0, 0.1);
    // Listed but not entered: its entries are named, but nothing about them can be asked.
    fs::permissions(root_ / "Kit" / "Locked", fs::perms::owner_read);
    const auto [status, out] = probe("prepare-exs " + quoted(root_ / "Kit" / "Kit.exs"));
    EXPECT_EQ(status, 0) << out;
    const auto left = render((root_ / "Kit" / "Kit.exs").string());
    fs::permissions(root_ / "Kit" / "Locked", fs::perms::owner_all);
    ASSERT_GT(left.size(), 44100u);
    EXPECT_NEAR(pitch_measure::frequency(std::span(left).subspan(4410, 22050), rate_), 440.0, 1.5);
}

TEST_F(ProbeRenderTest, ARelativeInstrumentPathIsTakenFromTheWorkingFolder) {
    // A broken bank, so the load error names where the instrument was looked for; a render of an
    // instrument that did not load fails.
    std::ofstream(root_ / "Broken.sf2") << "not a sound bank";
    const auto [status, out] = probe("render --instrument Broken.sf2 --notes " + quoted(root_ / "a4.txt") +
                                         " --out " + quoted(root_ / "out.wav"),
                                     root_);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("the instrument at Broken.sf2 did not load"), std::string::npos) << out;
    EXPECT_NE(out.find("Error loading instrument at " + root_.string() + ":"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error loading instrument at :"), std::string::npos) << out;
    EXPECT_NE(probe("render --instrument Missing.sf2 --notes " + quoted(root_ / "a4.txt") + " --out " +
                        quoted(root_ / "out.wav"),
                    root_)
                  .second.find("Missing.sf2"),
              std::string::npos);
}

// A sample longer than a sample may be is refused with its name and the reason, not left silent.
TEST_F(ProbeRenderTest, ASampleOverTheLengthCapFailsTheRender) {
    fs::create_directories(root_ / "Long");
    SF_INFO info{};
    info.samplerate = 1000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open((root_ / "Long" / "69.wav").c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(file);
    const std::vector<float> silence(601 * 1000, 0.1f); // 10 minutes and 1 s
    sf_writef_float(file, silence.data(), sf_count_t(silence.size()));
    sf_close(file);
    const auto [status, out] = probe("render --instrument " + quoted(root_ / "Long") + " --notes " +
                                     quoted(root_ / "a4.txt") + " --out " + quoted(root_ / "out.wav"));
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("the sample " + (root_ / "Long" / "69.wav").string() + " cannot be loaded"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("more than 10 minutes"), std::string::npos) << out;
}

TEST_F(ProbeRenderTest, ANoteScriptThatIsNoFileIsRefusedAtOnce) {
    fs::create_directories(root_ / "Banks");
    sound_bank_fixture::writeSf2((root_ / "Banks" / "sine.sf2").string());
    // A pipe without a writer would hold a reader for ever.
    ASSERT_EQ(::mkfifo((root_ / "script.txt").c_str(), 0600), 0);
    const auto [status, out] =
        probe("render --instrument " + quoted(root_ / "Banks" / "sine.sf2") + " --notes " +
              quoted(root_ / "script.txt") + " --out " + quoted(root_ / "out.wav"));
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("cannot read the note script"), std::string::npos) << out;
}

float peak(const std::vector<std::vector<float>>& channels) {
    float loudest = 0;
    for (const auto& channel : channels)
        for (const float value : channel)
            loudest = std::max(loudest, std::fabs(value));
    return loudest;
}

// Chords of the built-in grand piano, struck together and held, rendered as the device hears
// them and with the output limiter let through: nothing leaves above full scale; what stays
// under the limiter's threshold leaves bit for bit as it would without it; three notes at the
// keyboard's velocity leave at least 3 dB of headroom; ten fingers fortissimo only stay under
// full scale because the limiter holds them there.
TEST_F(ProbeRenderTest, GrandPianoChordsNeverLeaveAboveFullScale) {
    struct Chord {
        std::string name;
        double velocity;
        std::vector<int> notes;
        float peakWithoutLimiter; // at most; 0: above full scale
    };
    const float headroom3dB = std::pow(10.0f, -3.0f / 20.0f);
    const Chord chords[] = {
        {"one note", 0.9, {60}, headroom3dB},
        {"C major", 0.9, {60, 64, 67}, headroom3dB},
        {"the loudest triad", 0.9, {87, 90, 94}, headroom3dB},
        {"six notes", 0.9, {48, 52, 55, 60, 64, 67}, 1.0f},
        {"ten fingers fortissimo", 1.0, {60, 62, 64, 65, 67, 69, 71, 72, 74, 76}, 0.0f},
    };
    const std::string piano = "${bundle}/Instruments/Grand Piano";
    for (const Chord& chord : chords) {
        const fs::path script = chordScript(chord.notes, chord.velocity);
        const auto limited = renderScript(piano, script);
        const auto unlimited = renderScript(piano, script, "--no-limiter");
        ASSERT_EQ(limited.size(), 2u) << chord.name;
        ASSERT_GT(limited[0].size(), 44100u) << chord.name;
        EXPECT_LE(peak(limited), 1.0f) << chord.name;
        if (chord.peakWithoutLimiter > 0) {
            EXPECT_LE(peak(unlimited), chord.peakWithoutLimiter) << chord.name;
            EXPECT_TRUE(limited == unlimited) << chord.name << " is changed by the limiter";
        } else {
            EXPECT_GT(peak(unlimited), 1.0f) << chord.name;
        }
    }
}

// Sound banks and exs instruments play through the same output stage: a chord too loud for
// the device is held under full scale as well.
TEST_F(ProbeRenderTest, SoundBankAndExsChordsAreHeldUnderFullScaleToo) {
    fs::create_directories(root_ / "Banks");
    sound_bank_fixture::writeSf2((root_ / "Banks" / "sine.sf2").string());
    instrument_fixtures::exsInstrument(root_ / "Kit", "Kit");
    // Sixteen notes held down together, as under the sustain pedal.
    const fs::path script =
        chordScript({36, 40, 43, 48, 52, 55, 57, 60, 64, 67, 69, 72, 76, 79, 81, 84}, 1.0);
    for (const fs::path& instrument : {root_ / "Banks" / "sine.sf2", root_ / "Kit" / "Kit.exs"}) {
        EXPECT_GT(peak(renderScript(instrument.string(), script, "--no-limiter")), 1.0f) << instrument;
        EXPECT_LE(peak(renderScript(instrument.string(), script)), 1.0f) << instrument;
    }
}
