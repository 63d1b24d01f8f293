// The probe's take-save, take-load and take-play commands, run as a separate process.

#include "tests/TestSupport/ProcessRun.h"
#include "tests/TestSupport/TemporaryDirectory.h"
#include "tests/tools/ProbePath.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>

namespace {

using process_run::quoted;

// Runs the probe with a private home and the build's bundle; standard error is set aside.
std::pair<int, std::string> probe(const TemporaryDirectory& root, const std::string& arguments) {
    // An unset TESSALY_BUNDLE is passed on as empty, and TESSALY_HOME points into the temporary
    // root, so Documents is root/home/Documents.
    const char* bundle = std::getenv("TESSALY_BUNDLE");
    const auto result = process_run::runShell("TESSALY_HOME=" + quoted(root / "home") +
                                              " TESSALY_BUNDLE=" + quoted(bundle ? bundle : "") + " " +
                                              quoted(probePath()) + " " + arguments);
    // Only the exit status and the standard output come back.
    return {result.status, result.output};
}

// take-play of the file on the build's grand piano, into the WAV file.
std::pair<int, std::string> playOnGrandPiano(const TemporaryDirectory& root, const std::string& file,
                                             const std::string& wav) {
    const char* bundle = std::getenv("TESSALY_BUNDLE");
    // The instrument is the Grand Piano folder inside the bundle.
    return probe(root, "take-play " + quoted(file) + " --instrument " +
                           quoted(std::string(bundle ? bundle : "") + "/Instruments/Grand Piano") +
                           " --out " + quoted(wav));
}

// Root mean square of the left channel between two times.
double level(const std::vector<float>& left, int rate, double from, double to) {
    double sum = 0;
    // Seconds become sample indexes by multiplying by the rate and dropping the fraction; for
    // example, 0.40 to 0.48 s covers 0.08 × rate samples.
    const auto first = std::size_t(from * rate), last = std::size_t(to * rate);
    for (std::size_t i = first; i < last; ++i)
        sum += double(left[i]) * left[i];
    return std::sqrt(sum / double(last - first));
}

} // namespace

TEST(TakeProbeTest, SavesLoadsAndPlaysATake) {
    TemporaryDirectory root;
    // The script's times start at 2.0 s, but the take starts at its first event, so 2.0 loads as
    // 0, 2.5 as 0.5 and 3.5 as 1.5.
    const auto script = root.write("script.txt", "2.0 on 60 0.9\n2.5 on 64 1.0\n3.5 off 60\n3.5 off 64\n");
    const auto saved = probe(root, "take-save --events " + quoted(script) + " --out 'Evening/Take'");
    ASSERT_EQ(saved.first, 0);
    // The slash in the --out name becomes a dash, following the safe-name rules, and the file
    // lands in Documents under the private home.
    const std::string file = root / "home/Documents/Evening-Take.mid";
    EXPECT_EQ(saved.second, file + "\n");

    // Velocity 0.9 is stored as 114 of 127 and reads back as 114/127 = 0.897638; the duration is
    // the time of the last event.
    EXPECT_EQ(probe(root, "take-load " + quoted(file)).second,
              "name Evening-Take\nduration 1.500000\n"
              "noteOn 0.000000 60 0.897638\nnoteOn 0.500000 64 1.000000\n"
              "noteOff 1.500000 60\nnoteOff 1.500000 64\n");

    const std::string wav = root / "take.wav";
    const auto played = playOnGrandPiano(root, file, wav);
    ASSERT_EQ(played.first, 0);
    EXPECT_EQ(played.second, "at 0.000000: recordingStartedPlaying\n"
                             "at 0.000000: playNote 60 0.897638\n"
                             "at 0.500000: playNote 64 1.000000\n"
                             "at 1.500000: stopNote 60\n"
                             "at 1.500000: stopNote 64\n"
                             "at 1.500000: recordingDidPlayToEnd\n"
                             "at 1.500000: recordingStoppedPlaying\n");

    SF_INFO info{};
    SNDFILE* sound = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_TRUE(sound);
    // libsndfile returns frames interleaved, so the left channel is every channels-th sample,
    // starting from the first.
    std::vector<float> frames(std::size_t(info.frames * info.channels));
    sf_readf_float(sound, frames.data(), info.frames);
    sf_close(sound);
    std::vector<float> left;
    for (sf_count_t i = 0; i < info.frames; ++i)
        left.push_back(frames[std::size_t(i * info.channels)]);
    ASSERT_NEAR(double(info.frames) / info.samplerate, 3.5, 0.01); // the take and the release tail
    // Between 0.40 and 0.48 s only note 60 sounds; between 0.50 and 0.58 s both notes do.
    const double one = level(left, info.samplerate, 0.40, 0.48),
                 two = level(left, info.samplerate, 0.50, 0.58);
    EXPECT_GT(one, 0.01);
    EXPECT_GT(two, one * 1.3);                                   // the second note joins at 0.5 s
    EXPECT_LT(level(left, info.samplerate, 3.0, 3.5), one / 10); // released at 1.5 s
}

TEST(TakeProbeTest, EventsHoursApartPlayToTheEndWithTheSoundCutAtItsLimit) {
    TemporaryDirectory root;
    // 77 hours between the notes, near the latest time a take file holds.
    const auto script = root.write("script.txt", "0 on 60 0.9\n1 off 60\n277000 on 64 1.0\n277001 off 64\n");
    ASSERT_EQ(probe(root, "take-save --events " + quoted(script) + " --out Far").first, 0);
    const std::string wav = root / "far.wav";
    const auto played = playOnGrandPiano(root, root / "home/Documents/Far.mid", wav);
    ASSERT_EQ(played.first, 0);
    // The sound stops at 300 s, but the events carry on in time order, so the run still reports
    // playing through to 277001 s.
    EXPECT_EQ(played.second, "at 0.000000: recordingStartedPlaying\n"
                             "at 0.000000: playNote 60 0.897638\n"
                             "at 1.000000: stopNote 60\n"
                             "at 300.000000: sound ends, take-play renders at most 300 s\n"
                             "at 277000.000000: playNote 64 1.000000\n"
                             "at 277001.000000: stopNote 64\n"
                             "at 277001.000000: recordingDidPlayToEnd\n"
                             "at 277001.000000: recordingStoppedPlaying\n");
    SF_INFO info{};
    SNDFILE* sound = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_TRUE(sound);
    sf_close(sound);
    // The WAV holds exactly 300 seconds of frames.
    EXPECT_EQ(info.frames, 300 * info.samplerate);
}

TEST(TakeProbeTest, SavingEndsWhenEveryNameOfTheSeriesIsTaken) {
    // From 251 nines the series of names shortens the name to 249 nines and " 2" ... " 9", then
    // "10" ... "98", and comes back round to 251 nines; every one of them is taken.
    TemporaryDirectory root;
    // 249 nines plus "99" is the 251-nine name the series starts from. Numbers below 10 follow a
    // space, and the larger ones run straight on from the nines.
    const std::string nines(249, '9');
    std::vector<std::string> circle{nines + "99"};
    for (int n = 2; n <= 98; ++n)
        circle.push_back(nines + (n < 10 ? " " : "") + std::to_string(n));
    for (const auto& name : circle)
        root.write("home/Documents/" + name + ".mid", "taken");
    const auto script = root.write("script.txt", "0 on 60 0.9\n1 off 60\n");
    // Every name in the series is taken, so the take is saved under "1 " and six letters, and the
    // probe prints the path it wrote.
    const auto saved = probe(root, "take-save --events " + quoted(script) + " --out " + quoted(nines + "99"));
    ASSERT_EQ(saved.first, 0);
    EXPECT_TRUE(std::regex_match(saved.second, std::regex(".*/home/Documents/1 [a-z]{6}\\.mid\n")))
        << saved.second;
}

TEST(TakeProbeTest, UnreadableFilesLoadEmptyAndWrongUsageExitsWithTwo) {
    TemporaryDirectory root;
    // The file holds only the start of a header, so loading gives an empty take named after the
    // file's stem.
    const auto junk = root.write("junk.mid", "MThd\x00\x00\x00\x06");
    EXPECT_EQ(probe(root, "take-load " + quoted(junk)).second, "name junk\nduration 0.000000\n");
    // Exit status 2 covers missing arguments, an extra operand, an unknown option and take-play
    // without --instrument; a missing events file exits with 1 instead.
    for (const char* arguments : {"take-save", "take-save --events x", "take-save --events x --out y --z w",
                                  "take-load", "take-load a b", "take-play f --out x.wav"})
        EXPECT_EQ(probe(root, arguments).first, 2) << arguments;
    EXPECT_EQ(probe(root, "take-save --events " + quoted(root / "missing.txt") + " --out x").first, 1);
}
