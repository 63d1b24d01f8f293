/*
 * Tests AudioFile::open and readChannels against files made at test time. libsndfile writes the
 * uncompressed formats directly, and the ffmpeg command encodes the compressed ones from a float
 * WAV. One parameterised suite checks rate, channel count, length and each channel's level and
 * pitch. A second checks that broken or missing files fail with a coded error that names the file.
 * Further tests cover a colon in a name, a folder in place of a file, the ten-minute limit,
 * matching of container to extension, and non-finite samples.
 */
#include "audio/AudioFile.h"
#include "audio/io/AudioFileError.h"

#include "tests/TestSupport/PitchMeasure.h"
#include "tests/TestSupport/ProcessRun.h"
#include "tests/TestSupport/TemporaryDirectory.h"
#include "tests/TestSupport/TestSignals.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fstream>
#include <limits>

namespace audio {
namespace {

constexpr double sampleRate = 44100.0;
constexpr int64_t frameCount = 22050;

// Always writes the file-wide frameCount frames, interleaved at 44100 Hz, not the channels' own
// length, so each channel must hold at least 22050 samples.
void writeWithSndFile(const std::filesystem::path& path, int format,
                      const std::vector<std::vector<float>>& channels) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate);
    info.channels = static_cast<int>(channels.size());
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // An ASSERT here returns only from this helper. Callers therefore check HasFatalFailure before
    // opening the file.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> interleaved;
    for (int64_t i = 0; i < frameCount; ++i)
        for (const auto& channel : channels)
            interleaved.push_back(channel[i]);
    EXPECT_EQ(sf_writef_float(file, interleaved.data(), frameCount), frameCount);
    sf_close(file);
}

void encodeWithFfmpeg(const std::filesystem::path& source, const std::filesystem::path& target,
                      const std::string& options) {
    using process_run::quoted;
    const std::string command = "ffmpeg -nostdin -v error -y -i " + quoted(source.string()) + " " + options +
                                " " + quoted(target.string());
    const auto result = process_run::runShell(command, {.mergeErrors = true});
    // The test fails when ffmpeg is absent or rejects the options. The command and its merged
    // output are printed so an encoder problem can be told from a reader problem.
    ASSERT_EQ(result.status, 0) << command << "\n" << result.output;
}

struct FileCase {
    std::string name;
    std::string extension;
    int sndFileFormat;      // written directly by libsndfile when not 0
    std::string ffmpegArgs; // otherwise encoded from a float WAV by the ffmpeg command
    int channelCount;
    // Widens the length check to ±2400 frames and the level tolerance from 1% to 10%.
    bool lossy;
};

// Lets gtest print a case by its name instead of its bytes.
std::ostream& operator<<(std::ostream& out, const FileCase& c) {
    return out << c.name;
}

class AudioFileReading : public ::testing::TestWithParam<FileCase> {};

TEST_P(AudioFileReading, ReadsRateChannelsLengthAndEachChannelsSignal) {
    const FileCase& c = GetParam();
    TemporaryDirectory folder;
    auto signal = tessaly::test::makeTestSignal(c.channelCount, frameCount, sampleRate);
    auto path = folder.file("sample." + c.extension);
    if (c.sndFileFormat) {
        writeWithSndFile(path, c.sndFileFormat, signal);
    } else {
        auto source = folder.file("source.wav");
        writeWithSndFile(source, SF_FORMAT_WAV | SF_FORMAT_FLOAT, signal);
        encodeWithFfmpeg(source, path, c.ffmpegArgs);
    }
    // Catches a fatal failure in either helper, since their ASSERTs returned only from themselves.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    foundation::Error error;
    auto file = AudioFile::open(path.string(), &error);
    ASSERT_NE(file, nullptr) << error.localizedDescription;
    EXPECT_EQ(file->path(), path.string());
    EXPECT_EQ(file->sampleRate(), sampleRate);
    ASSERT_EQ(file->channelCount(), c.channelCount);
    // Lossy encoders pad to whole packets and some keep their priming frames.
    if (c.lossy)
        EXPECT_NEAR(double(file->frameCount()), double(frameCount), 2400.0);
    else
        EXPECT_EQ(file->frameCount(), frameCount);

    // The length open reported is kept, so for lossy files the read length must agree with open
    // rather than with the 22050 frames written.
    const int64_t openedFrames = file->frameCount();
    auto channels = file->readChannels(&error);
    ASSERT_TRUE(channels.has_value()) << error.localizedDescription;
    ASSERT_EQ(int(channels->size()), c.channelCount);
    for (int ch = 0; ch < c.channelCount; ++ch) {
        const auto& samples = (*channels)[ch];
        // The length known at opening is the length read, also where the header only estimates it.
        ASSERT_EQ(int64_t(samples.size()), openedFrames);
        // The middle of the file, away from encoder fades and padding.
        size_t begin = samples.size() / 4, end = samples.size() * 3 / 4;
        // The RMS of a sine is its amplitude over √2. Channel 1, with amplitude 0.25, expects
        // about 0.1768, within ±0.0025 when lossless or ±0.025 when lossy.
        double tolerance = c.lossy ? 0.1 : 0.01;
        EXPECT_NEAR(pitch_measure::rms(std::span(samples).subspan(begin, end - begin)),
                    tessaly::test::testAmplitude(ch) / std::sqrt(2.0),
                    tolerance * tessaly::test::testAmplitude(ch))
            << "channel " << ch;
        // Pitch must be within 3%: channel 1 passes between 853.6 and 906.4 Hz. Channels swapped
        // by the reader therefore fail on pitch as well as on level.
        EXPECT_NEAR(pitch_measure::frequency(std::span(samples).subspan(begin, end - begin), sampleRate),
                    tessaly::test::testFrequency(ch), 0.03 * tessaly::test::testFrequency(ch))
            << "channel " << ch;
    }
}

// Each format is tried in mono and stereo, with a Mono or Stereo suffix on its name. Together with
// the three-channel WAV this gives 27 cases.
std::vector<FileCase> fileCases() {
    struct Format {
        std::string name, extension;
        int sndFileFormat;
        std::string ffmpegArgs;
        bool lossy;
    };
    const std::vector<Format> formats = {
        {"Wav16", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "", false},
        {"WavFloat", "wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "", false},
        {"Aiff24", "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "", false},
        {"AifcFloat", "aifc", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "", false},
        {"Caf16", "caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, "", false},
        {"Au16", "au", SF_FORMAT_AU | SF_FORMAT_PCM_16, "", false},
        {"Snd32", "snd", SF_FORMAT_AU | SF_FORMAT_PCM_32, "", false},
        {"Mp3", "mp3", 0, "-c:a libmp3lame -b:a 192k", true},
        {"Mp3WithoutLengthHeader", "mp3", 0, "-c:a libmp3lame -b:a 192k -write_xing 0", true},
        {"M4a", "m4a", 0, "-c:a aac -b:a 192k", true},
        {"Mp4", "mp4", 0, "-c:a aac -b:a 192k", true},
        {"Adts", "aac", 0, "-c:a aac -b:a 192k -f adts", true},
        {"Ac3", "ac3", 0, "-c:a ac3 -b:a 192k", true},
    };
    std::vector<FileCase> cases;
    for (const auto& f : formats)
        for (int channels : {1, 2})
            cases.push_back({f.name + (channels == 1 ? "Mono" : "Stereo"), f.extension, f.sndFileFormat,
                             f.ffmpegArgs, channels, f.lossy});
    // More than two channels must be split by the real channel count.
    cases.push_back({"WavFloatThreeChannels", "wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "", 3, false});
    return cases;
}

// The case name becomes the test name, so each must be unique and usable as a gtest name.
INSTANTIATE_TEST_SUITE_P(Formats, AudioFileReading, ::testing::ValuesIn(fileCases()),
                         [](const auto& info) { return info.param.name; });

// A colon in a file name is part of the name, not a protocol prefix for the decoder.
TEST(AudioFileNames, CompressedFileWithAColonInItsName) {
    TemporaryDirectory folder;
    auto source = folder.file("source.wav");
    writeWithSndFile(source, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                     tessaly::test::makeTestSignal(1, frameCount, sampleRate));
    auto path = folder.file("take:1.m4a");
    encodeWithFfmpeg(source, path, "-c:a aac");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // Relative, so that nothing before the colon looks like a folder.
    auto workingFolder = std::filesystem::current_path();
    // Changing the working folder affects the whole process. It is put back right after open,
    // before any ASSERT can return early, so a failure cannot leave later tests running in a
    // removed folder.
    std::filesystem::current_path(folder.file(""));
    foundation::Error error;
    auto file = AudioFile::open("take:1.m4a", &error);
    std::filesystem::current_path(workingFolder);
    ASSERT_NE(file, nullptr) << error.localizedDescription;
    EXPECT_EQ(file->channelCount(), 1);
}

struct BrokenCase {
    std::string name;
    std::string fileName;
    std::string content; // the file is not created when empty and missing is set
    bool missing;
    AudioFileError expected;
};

std::ostream& operator<<(std::ostream& out, const BrokenCase& c) {
    return out << c.name;
}

class AudioFileFailure : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(AudioFileFailure, GivesAnErrorNamingTheFile) {
    const BrokenCase& c = GetParam();
    TemporaryDirectory folder;
    auto path = folder.file(c.fileName);
    // Missing cases create nothing. The others write their content, which may be empty, as in the
    // Empty case.
    if (!c.missing) std::ofstream(path, std::ios::binary) << c.content;

    foundation::Error error;
    EXPECT_EQ(AudioFile::open(path.string(), &error), nullptr);
    EXPECT_EQ(error.domain, audioFileErrorDomain);
    EXPECT_EQ(error.code, int(c.expected));
    // The bare file name must appear in the description, while the full path goes under
    // NSFilePath.
    EXPECT_NE(error.localizedDescription.find(c.fileName), std::string::npos) << error.localizedDescription;
    EXPECT_EQ(error.userInfo["NSFilePath"], path.string());
    // Without an error object the failure is only the null result.
    EXPECT_EQ(AudioFile::open(path.string()), nullptr);
}

// The empty file, the garbage, the RIFF header cut off before its chunk data and the text file all
// count as unsupported rather than missing. The RIFF string is given length 16 so its zero bytes
// stay in it.
INSTANTIATE_TEST_SUITE_P(
    Files, AudioFileFailure,
    ::testing::Values(BrokenCase{"Missing", "absent.wav", "", true, AudioFileError::fileNotFound},
                      BrokenCase{"Empty", "empty.wav", "", false, AudioFileError::unsupportedFormat},
                      BrokenCase{"Garbage", "noise.wav", std::string(4096, '\x5a'), false,
                                 AudioFileError::unsupportedFormat},
                      BrokenCase{"RiffWithoutChunks", "cut.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16),
                                 false, AudioFileError::unsupportedFormat},
                      BrokenCase{"TextAsM4a", "notes.m4a", "not an audio file at all\n", false,
                                 AudioFileError::unsupportedFormat}),
    [](const auto& info) { return info.param.name; });

TEST(AudioFileFailure, FolderIsNotAFile) {
    TemporaryDirectory folder;
    // A folder with a .wav name reports fileNotFound, the same code as a missing path.
    std::filesystem::create_directory(folder.file("sounds.wav"));
    foundation::Error error;
    EXPECT_EQ(AudioFile::open(folder.file("sounds.wav").string(), &error), nullptr);
    EXPECT_EQ(error.code, int(AudioFileError::fileNotFound));
}

// Writes `seconds` of a quiet tone, mono 16-bit at 8 kHz (small, even for minutes).
void writeLongWav(const std::filesystem::path& path, double seconds) {
    // At 8 kHz, mono, 16-bit, 601 seconds come to about 9.6 MB.
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> second(8000);
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = float(0.1 * std::sin(2 * M_PI * 440.0 * double(i) / 8000.0));
    // Only whole seconds are written: int(seconds) truncates, so 601.5 would write 601 seconds.
    for (int s = 0; s < int(seconds); ++s)
        sf_writef_float(file, second.data(), sf_count_t(second.size()));
    sf_close(file);
}

TEST(AudioFileLimits, FilesLongerThanTenMinutesAreRefusedByEveryReader) {
    TemporaryDirectory folder;
    auto source = folder.file("long.wav");
    // 601 seconds is just over the 600-second limit and 599 (below) just under, so the boundary
    // sits between the two files.
    writeLongWav(source, 601);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // Read from the header (wav), counted while decoding (mp3 without a length), or decoded (m4a).
    auto mp3 = folder.file("long.mp3");
    auto m4a = folder.file("long.m4a");
    // The low bit rates keep the encoded files small. -write_xing 0 leaves the mp3 without a
    // length header, so its length has to be counted while decoding.
    encodeWithFfmpeg(source, mp3, "-c:a libmp3lame -b:a 8k -write_xing 0");
    encodeWithFfmpeg(source, m4a, "-c:a aac -b:a 16k");
    for (const auto& path : {source, mp3, m4a}) {
        foundation::Error error;
        EXPECT_EQ(AudioFile::open(path.string(), &error), nullptr) << path;
        EXPECT_EQ(error.code, int(AudioFileError::unsupportedFormat)) << path;
        // Every reader must name the limit in its failure reason, not only return the code.
        EXPECT_NE(error.userInfo[foundation::localizedFailureReasonKey].find("10 minutes"), std::string::npos)
            << path << ": " << error.userInfo[foundation::localizedFailureReasonKey];
    }
    auto shorter = folder.file("shorter.wav");
    writeLongWav(shorter, 599);
    EXPECT_NE(AudioFile::open(shorter.string()), nullptr);
}

TEST(AudioFileLimits, AFileIsReadOnlyAsTheContainerItsExtensionNames) {
    TemporaryDirectory folder;
    auto wav = folder.file("tone.wav");
    writeWithSndFile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                     tessaly::test::makeTestSignal(1, frameCount, sampleRate));
    auto m4a = folder.file("tone.m4a");
    encodeWithFfmpeg(wav, m4a, "-c:a aac -b:a 64k");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // Each file under another container's extension, and one no reader takes.
    const std::vector<std::pair<std::filesystem::path, std::string>> renamed = {
        {wav, "tone.aifc"}, {wav, "tone.caf"},  {wav, "tone.mp4"}, {m4a, "tone2.aifc"},
        {m4a, "tone2.wav"}, {m4a, "tone2.aac"}, {wav, "tone.flac"}};
    // Each copy keeps the original bytes under a different container's extension. A refusal shows
    // the extension picks the reader, and an upper-case WAV still opens.
    for (const auto& [from, name] : renamed) {
        std::filesystem::copy_file(from, folder.file(name));
        foundation::Error error;
        EXPECT_EQ(AudioFile::open(folder.file(name).string(), &error), nullptr) << name;
        EXPECT_EQ(error.code, int(AudioFileError::unsupportedFormat)) << name;
    }
    // The extension's case does not matter.
    std::filesystem::copy_file(wav, folder.file("TONE.WAV"));
    EXPECT_NE(AudioFile::open(folder.file("TONE.WAV").string()), nullptr);
}

TEST(AudioFileLimits, NonFiniteSamplesLoadAsSilence) {
    TemporaryDirectory folder;
    auto path = folder.file("poisoned.wav");
    auto channels = tessaly::test::makeTestSignal(2, frameCount, sampleRate);
    const float inf = std::numeric_limits<float>::infinity();
    // Samples 10 and 11 of the left channel and 12 of the right are poisoned before being written
    // as floats.
    channels[0][10] = std::numeric_limits<float>::quiet_NaN();
    channels[0][11] = inf;
    channels[1][12] = -inf;
    writeWithSndFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels);
    auto file = AudioFile::open(path.string());
    ASSERT_NE(file, nullptr);
    auto read = file->readChannels();
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)[0][10], 0.0f);
    EXPECT_EQ((*read)[0][11], 0.0f);
    EXPECT_EQ((*read)[1][12], 0.0f);
    // Sample 13, next to the poisoned ones, must come through exactly, so only the non-finite
    // values are replaced.
    EXPECT_EQ((*read)[0][13], channels[0][13]);
    // The ASSERT stops at the first non-finite sample instead of reporting every one.
    for (const auto& channel : *read)
        for (float sample : channel)
            ASSERT_TRUE(std::isfinite(sample));
}

} // namespace
} // namespace audio
