// Seeded mutations and truncations of valid files: the reader must give a sequence or none,
// never crash, hang or read out of bounds (run under the sanitizers too), and reading only the
// first track must refuse and keep what a whole read does. Bounded in count and in time, so a
// slow sanitizer build stops early rather than late.

#include "sequencing/MusicSequence.h"
#include "sequencing/StandardMidiFile.h"

#include "SmfTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>

using namespace sequencing;

namespace {

constexpr int mutationCount = 20000;
constexpr auto timeLimit = std::chrono::seconds(20);

std::vector<std::string> seedFiles() {
    MusicSequence sequence;
    sequence.tempoTrack()->newExtendedTempoEvent(0, 120);
    sequence.tempoTrack()->newExtendedTempoEvent(4, 90);
    for (int t = 0; t < 3; ++t) {
        const auto track = sequence.newTrack();
        track->newMetaEvent(0, {3, {'T', 'r', 'k'}});
        for (int i = 0; i < 40; ++i)
            track->newMIDINoteEvent(i * 0.37, {std::uint8_t(t), std::uint8_t(30 + i), 90, 0, 0.8f});
    }
    return {*sequence.createMIDIFileData(480), smf_test_files::runningStatusFile()};
}

// Lengths a hostile file might claim: none of them may be believed.
constexpr std::uint8_t hostileBytes[] = {0x00, 0x7F, 0x80, 0xFF, 0xF0, 0xF7, 0x2F, 0x51, 0x90};

std::string mutated(const std::string& seed, std::mt19937& random) {
    std::string file = seed;
    auto position = [&] { return std::uniform_int_distribution<std::size_t>(0, file.size() - 1)(random); };
    switch (random() % 5) {
    case 0: // flip bytes
        for (int i = 0, n = 1 + int(random() % 8); i < n; ++i)
            file[position()] = static_cast<char>(random());
        break;
    case 1: // hostile values
        for (int i = 0, n = 1 + int(random() % 4); i < n; ++i)
            file[position()] = static_cast<char>(hostileBytes[random() % std::size(hostileBytes)]);
        break;
    case 2: // truncate
        file.resize(position());
        break;
    case 3: // duplicate a slice
        if (const auto from = position(), length = random() % 64; from + length <= file.size())
            file.insert(position(), file.substr(from, length));
        break;
    default: // a huge chunk or track count
        file.replace(position(), std::min<std::size_t>(4, file.size()), std::string(4, '\xFF'));
        break;
    }
    return file;
}

} // namespace

TEST(SmfFuzzTest, MutatedFilesLoadOrAreRefusedWithoutHarm) {
    std::mt19937 random(20261212);
    const auto seeds = seedFiles();
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    int loaded = 0, tried = 0;
    for (; tried < mutationCount && std::chrono::steady_clock::now() < deadline; ++tried) {
        const std::string file = mutated(seeds[std::size_t(tried) % seeds.size()], random);
        MusicSequence sequence, firstOnly;
        const bool whole = sequence.loadMIDIData(file);
        // Reading only the first track checks the others as a whole read does.
        ASSERT_EQ(firstOnly.loadMIDIData(file, 1), whole);
        if (!whole) {
            EXPECT_EQ(sequence.trackCount(), 0u);
            continue;
        }
        ++loaded;
        EXPECT_EQ(firstOnly.tempoTrack()->events(), sequence.tempoTrack()->events());
        ASSERT_EQ(firstOnly.trackCount(), std::min<std::size_t>(sequence.trackCount(), 1));
        if (sequence.trackCount() > 0) {
            EXPECT_EQ(firstOnly.track(0)->events(), sequence.track(0)->events());
        }
        // Whatever loaded must write out and read back.
        MusicSequence again;
        ASSERT_TRUE(again.loadMIDIData(*sequence.createMIDIFileData(480)));
    }
    EXPECT_GT(tried, 100);
    EXPECT_GT(loaded, 0); // some mutations leave a readable file
    EXPECT_LT(loaded, tried);
}
