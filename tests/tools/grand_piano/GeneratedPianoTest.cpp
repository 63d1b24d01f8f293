// Checks the piano the build rendered into the resources folder.

#include "PianoLevel.h"
#include "tests/TestSupport/PitchMeasure.h"
#include "tests/TestSupport/ProcessRun.h"

#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Yields the folder named by TESSALY_BUNDLE, or an empty path when it is unset, so every lookup
// below then resolves relative to the working folder.
fs::path resources() {
    const char* bundle = std::getenv("TESSALY_BUNDLE");
    return bundle ? fs::path(bundle) : fs::path();
}

// The decoded file split into channels, with rate and channels left at 0 when the file cannot be
// opened.
struct Wav {
    int rate = 0;
    int channels = 0;
    std::vector<float> left;
    std::vector<float> right;
};

// Reads every frame as float and splits the interleaved data, so a file that fails to open yields
// zero channels and the ASSERT_EQ(channels, 2) below stops that note.
Wav readWav(const fs::path& path) {
    Wav wav;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return wav;
    wav.rate = info.samplerate;
    wav.channels = info.channels;
    std::vector<float> frames(std::size_t(info.frames * info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    for (sf_count_t i = 0; i < info.frames; ++i) {
        wav.left.push_back(frames[std::size_t(i * info.channels)]);
        // Right takes the last channel of each frame: in stereo, frame 3 gives left index 6 and
        // right index 7. A mono file would put its one sample in both vectors.
        wav.right.push_back(frames[std::size_t(i * info.channels + info.channels - 1)]);
    }
    return wav;
}

} // namespace

TEST(GeneratedPiano, DescriptorNamesTheFullKeyboard) {
    std::ifstream in(resources() / "Instruments" / "Grand Piano" / "instrument.json");
    ASSERT_TRUE(in);
    const auto json = nlohmann::json::parse(in);
    EXPECT_EQ(json["title"], "Grand Piano");
    // MIDI 21 to 108 spans the 88 keys of a piano.
    EXPECT_EQ(json["range"]["from"], 21);
    EXPECT_EQ(json["range"]["to"], 108);
    EXPECT_EQ(json["sustain_high_notes"], true);
}

TEST(GeneratedPiano, EveryThirdKeyIsSampledCleanly) {
    float loudest = 0;
    // The step of 3 from 21 reaches 108 exactly, since 87 is divisible by 3, so 30 files are read,
    // including both ends of the range.
    for (int note = 21; note <= 108; note += 3) {
        const Wav wav =
            readWav(resources() / "Instruments" / "Grand Piano" / (std::to_string(note) + ".wav"));
        ASSERT_EQ(wav.channels, 2) << note;
        EXPECT_EQ(wav.rate, 44100) << note;
        // Every take must last longer than half a second at 44100 Hz.
        EXPECT_GT(wav.left.size(), 22050u) << note;
        float peak = 0;
        for (std::size_t i = 0; i < wav.left.size(); ++i)
            peak = std::max({peak, std::fabs(wav.left[i]), std::fabs(wav.right[i])});
        // Each take must peak between 30% of targetPeak and 2% above it. After the loop, the
        // loudest of them must sit at the target within 0.01.
        EXPECT_LE(peak, grand_piano::targetPeak * 1.02f) << note;
        EXPECT_GT(peak, grand_piano::targetPeak * 0.3f) << note;
        loudest = std::max(loudest, peak);
        // The last frame of both channels must be near zero, so the take ends faded rather than
        // cut.
        EXPECT_LT(std::fabs(wav.left.back()) + std::fabs(wav.right.back()), 1e-3f) << note << " ends faded";
    }
    EXPECT_NEAR(loudest, grand_piano::targetPeak, 0.01f);
}

TEST(GeneratedPiano, SamplesSoundAtTheirNotesPitch) {
    for (const int note : {45, 57, 69}) {
        const Wav wav =
            readWav(resources() / "Instruments" / "Grand Piano" / (std::to_string(note) + ".wav"));
        ASSERT_GT(wav.left.size(), 44100u);
        // Equal temperament around A4 = 440 Hz: note 57 gives 440 × 2^(−1) = 220 Hz, and note 45
        // gives 110 Hz.
        const double expected = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        // The 8192-frame window starts a quarter second in (11025 frames at 44100), past the
        // attack. The assert above keeps its end, frame 19217, inside the take.
        const double measured = pitch_measure::frequency(std::span(wav.left).subspan(11025, 8192), wav.rate);
        EXPECT_NEAR(pitch_measure::cents(measured, expected), 0.0, 5.0) << note << ": " << measured << " Hz";
    }
}

TEST(GeneratedPiano, ShortSamplesAreOneSecondOfAacInMpeg4) {
    // The twelve notes 60 to 71 each need a short sample.
    for (int note = 60; note <= 71; ++note) {
        const fs::path path = resources() / "Short Samples" / "Grand Piano" / (std::to_string(note) + ".m4a");
        ASSERT_TRUE(fs::exists(path)) << path;
        // ffprobe prints plain key=value lines. Duration is asked for only on the stream, so the
        // first "duration=" found is the audio stream's.
        const std::string probe =
            process_run::run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,duration",
                              "-show_entries", "format=format_name", "-of", "default=nw=1", path.string()})
                .output;
        EXPECT_NE(probe.find("codec_name=aac"), std::string::npos) << probe;
        EXPECT_NE(probe.find("mp4"), std::string::npos) << probe;
        const auto at = probe.find("duration=");
        ASSERT_NE(at, std::string::npos) << probe;
        // Adding 9 skips the text "duration=", and stod reads the number that follows, which must
        // be 1 s within 0.1.
        EXPECT_NEAR(std::stod(probe.substr(at + 9)), 1.0, 0.1) << note;
    }
}
