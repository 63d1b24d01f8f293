// What the output limiter costs per stereo frame: on the everyday signal, a grand piano chord
// under its threshold (the frames only pass its delay); on a signal it holds down all the time;
// and beside what one voice of the sample-playback engine costs per frame.
//   engine.limiter_ns_per_frame, engine.limiter_ns_per_frame.limiting, engine.limiter_vs_one_voice
// Prints `name: value unit` lines; never fails on a figure.

#include "Sound/Engine/TSSampler.h"
#include "audio/AudioFile.h"
#include "audio/FlushDenormalsScope.h"
#include "audio/io/PeakLimiter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double sampleRate = 44100.0;
constexpr int block = 256;
constexpr int frames = 1 << 19; // about 12 s
constexpr int repeats = 5;
const std::string piano = std::string(TESSALY_RESOURCES) + "/Instruments/Grand Piano/";

struct Stereo {
    std::vector<float> left = std::vector<float>(frames), right = std::vector<float>(frames);
};

// The sampled notes summed, scaled so that the loudest sample is `peak`.
Stereo pianoChord(float peak) {
    Stereo chord;
    for (const int note : {48, 60, 63, 66, 69}) {
        const auto file = audio::AudioFile::open(piano + std::to_string(note) + ".wav");
        const auto channels = file ? file->readChannels() : std::nullopt;
        if (!channels || channels->size() != 2) continue;
        const std::size_t count = std::min<std::size_t>(frames, (*channels)[0].size());
        for (std::size_t i = 0; i < count; ++i) {
            chord.left[i] += (*channels)[0][i];
            chord.right[i] += (*channels)[1][i];
        }
    }
    float loudest = 0.0f;
    for (std::size_t i = 0; i < frames; ++i)
        loudest = std::max({loudest, std::fabs(chord.left[i]), std::fabs(chord.right[i])});
    for (std::size_t i = 0; i < frames && loudest > 0; ++i) {
        chord.left[i] *= peak / loudest;
        chord.right[i] *= peak / loudest;
    }
    return chord;
}

// Nanoseconds per frame of the fastest of a few runs over all the frames, block by block.
double nanosecondsPerFrame(const std::function<void()>& prepare,
                           const std::function<void(int, int)>& render) {
    double best = 1e30;
    for (int run = 0; run < repeats; ++run) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        for (int at = 0; at < frames; at += block)
            render(at, block);
        best = std::min(
            best, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    }
    return best / frames;
}

double limiterCost(const Stereo& signal) {
    audio::PeakLimiter limiter;
    Stereo work;
    return nanosecondsPerFrame(
        [&] {
            limiter.prepare(sampleRate);
            work = signal;
        },
        [&](int at, int count) { limiter.process(work.left.data() + at, work.right.data() + at, count); });
}

// One held note of the grand piano's middle C sample in the engine.
double oneVoiceCost() {
    const auto file = audio::AudioFile::open(piano + "60.wav");
    if (!file) return 0.0;
    tessaly::TSSampler sampler;
    if (!sampler.allocateRenderResources(sampleRate, 2, block)) return 0.0;
    tessaly::TSSampleDescriptor descriptor;
    descriptor.noteNumber = 60;
    descriptor.noteFrequency = float(440.0 * std::exp2((60 - 69) / 12.0));
    descriptor.minimumNoteNumber = descriptor.maximumNoteNumber = -1;
    descriptor.maximumVelocity = 127;
    sampler.loadSampleFile(descriptor, file);
    sampler.buildSimpleKeyMap();
    std::vector<float> left(block), right(block);
    float* channels[2] = {left.data(), right.data()};
    return nanosecondsPerFrame(
        [&] {
            sampler.stopAllVoices();
            sampler.restartVoices();
            sampler.play(60, 114);
        },
        [&](int, int count) {
            sampler.render({channels, 2, count});
        });
}

void print(const char* name, double value, const char* unit) {
    std::printf("%s: %.3g %s\n", name, value, unit);
}

} // namespace

int main() {
    audio::FlushDenormalsScope flushDenormals;
    const Stereo quiet = pianoChord(0.8f);
    Stereo loud;
    for (std::size_t i = 0; i < frames; ++i)
        loud.left[i] = loud.right[i] =
            float(1.5 * std::sin(2 * std::numbers::pi * 110.0 * double(i) / sampleRate));

    const double underThreshold = limiterCost(quiet);
    print("engine.limiter_ns_per_frame", underThreshold, "ns");
    print("engine.limiter_ns_per_frame.limiting", limiterCost(loud), "ns");
    const double voice = oneVoiceCost();
    if (voice > 0) print("engine.limiter_vs_one_voice", underThreshold / voice, "x");
    return 0;
}
