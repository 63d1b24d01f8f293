// Render cost of the sample-playback engine beside FluidSynth on the same
// notes and sample data, and beside the simplest loop over those voices (the
// floor); first, what a buffer costs while nothing sounds (SilentBuffer.cpp).
// Prints `name: value unit` lines; never fails on a figure.

#include "SilentBuffer.h"
#include "Sound/Engine/TSSampler.h"
#include "SoundFontWriter.h"

#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr double sampleRate = 48000.0;
constexpr double seconds = 10.0;
constexpr int voices = 64;
constexpr int firstNote = 30;
constexpr int rootNote = 60;
constexpr int repeats = 3;

struct Figures {
    double totalSeconds = 0.0;
    double p99Microseconds = 0.0;
    double worstMicroseconds = 0.0;
};

// A second of a bright tone at the root pitch, stored as 16-bit samples.
std::vector<int16_t> makeSample() {
    const double frequency = 440.0 * std::exp2((rootNote - 69) / 12.0);
    std::vector<int16_t> frames(static_cast<size_t>(sampleRate));
    for (size_t i = 0; i < frames.size(); ++i) {
        double value = 0.0;
        for (int harmonic = 1; harmonic <= 6; ++harmonic) {
            value += std::sin(2.0 * std::numbers::pi * frequency * harmonic * i / sampleRate) / harmonic;
        }
        frames[i] = static_cast<int16_t>(std::lround(value * 0.4 * 32767.0 / 2.45));
    }
    return frames;
}

// Renders 10 s in blocks, timing each block.
Figures timeBlocks(int block, const std::function<void(float*, float*, int)>& render) {
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    const int blocks = static_cast<int>(seconds * sampleRate) / block;
    std::vector<double> times;
    times.reserve(static_cast<size_t>(blocks));
    Figures figures;
    for (int i = 0; i < blocks; ++i) {
        const auto start = std::chrono::steady_clock::now();
        render(left.data(), right.data(), block);
        const auto end = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(end - start).count();
        times.push_back(elapsed);
        figures.totalSeconds += elapsed;
    }
    std::sort(times.begin(), times.end());
    figures.p99Microseconds = times[static_cast<size_t>(0.99 * (times.size() - 1))] * 1e6;
    figures.worstMicroseconds = times.back() * 1e6;
    return figures;
}

// The three ways the voices are filtered, on both sides.
enum class Filtering { off, on, moving };

const char* nameOf(Filtering filtering) {
    switch (filtering) {
    case Filtering::off:
        return "filter_off";
    case Filtering::on:
        return "filter_on";
    case Filtering::moving:
        return "filter_moving";
    }
    return "";
}

tessaly::TSSamplerSettings engineSettings(Filtering filtering) {
    tessaly::TSSamplerSettings settings{.filterResonance = 3.0, .releaseDuration = 1.0};
    settings.filterEnable = filtering != Filtering::off;
    if (filtering == Filtering::moving) {
        // From twice the pitch to 22 times it over the whole render: new coefficients every chunk.
        settings.filterCutoff = 1.0;
        settings.filterStrength = 20.0;
        settings.filterAttackDuration = seconds;
    }
    return settings;
}

bench::SoundFontSample bankSample(const std::vector<int16_t>& sample, Filtering filtering) {
    bench::SoundFontSample bank{sample, static_cast<uint32_t>(sampleRate), rootNote, 4800, 43200};
    if (filtering == Filtering::on) {
        // About four times a mid-range note's pitch, with a little resonance.
        bank.filterCutoffCents = 9000;
        bank.filterResonanceCentibels = 30;
    }
    if (filtering == Filtering::moving) {
        // From 440 Hz up four octaves and a half, the modulation envelope's attack lasting the render.
        bank.filterCutoffCents = 6900;
        bank.filterResonanceCentibels = 30;
        bank.modEnvToFilterFcCents = 5400;
        bank.modEnvAttackTimecents = static_cast<int16_t>(std::lround(1200.0 * std::log2(seconds)));
    }
    return bank;
}

std::vector<float> floatFrames(const std::vector<int16_t>& sample) {
    std::vector<float> data(sample.size());
    for (size_t i = 0; i < sample.size(); ++i)
        data[i] = sample[i] / 32768.0f;
    return data;
}

Figures renderEngine(const std::vector<int16_t>& sample, Filtering filtering, int block) {
    tessaly::TSSampler sampler(engineSettings(filtering));
    sampler.allocateRenderResources(sampleRate, 2, block);
    std::vector<float> data = floatFrames(sample);
    tessaly::SampleDataDescriptor descriptor;
    descriptor.sampleDescriptor.noteNumber = rootNote;
    descriptor.sampleDescriptor.noteFrequency = static_cast<float>(440.0 * std::exp2((rootNote - 69) / 12.0));
    descriptor.sampleDescriptor.maximumNoteNumber = 127;
    descriptor.sampleDescriptor.minimumVelocity = -1;
    descriptor.sampleDescriptor.maximumVelocity = -1;
    descriptor.sampleDescriptor.isLooping = true;
    descriptor.sampleDescriptor.loopStartPoint = 4800.0f;
    descriptor.sampleDescriptor.loopEndPoint = 43200.0f;
    descriptor.sampleRate = static_cast<float>(sampleRate);
    descriptor.channelCount = 1;
    descriptor.sampleCount = static_cast<int32_t>(data.size());
    descriptor.data = data.data();
    sampler.loadRawSampleData(descriptor);
    sampler.buildSimpleKeyMap();
    for (int note = firstNote; note < firstNote + voices; ++note)
        sampler.play(static_cast<uint8_t>(note), 100);
    return timeBlocks(block, [&sampler](float* left, float* right, int frames) {
        float* channels[2] = {left, right};
        sampler.render({channels, 2, frames});
    });
}

// The least any sampler does for these voices: read the same float data with
// linear interpolation, loop it, scale it by one gain per voice and add it to
// both channels. No envelope, no filter, no smoothing, no per-chunk work.
Figures renderFloor(const std::vector<int16_t>& sample, int block) {
    const std::vector<float> data = floatFrames(sample);
    struct Voice {
        double position = 0.0;
        double increment = 1.0;
        float gain = 0.0f;
    };
    std::vector<Voice> playing;
    for (int note = firstNote; note < firstNote + voices; ++note)
        playing.push_back({0.0, std::exp2((note - rootNote) / 12.0), 100.0f / 127.0f});
    const double loopStart = 4800.0, loopEnd = 43200.0;
    return timeBlocks(block, [&](float* left, float* right, int frames) {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        for (auto& voice : playing) {
            double position = voice.position;
            for (int i = 0; i < frames; ++i) {
                const auto index = static_cast<size_t>(position);
                const auto frac = static_cast<float>(position - static_cast<double>(index));
                const float value = (data[index] + frac * (data[index + 1] - data[index])) * voice.gain;
                left[i] += value;
                right[i] += value;
                position += voice.increment;
                if (position >= loopEnd) position -= loopEnd - loopStart;
            }
            voice.position = position;
        }
    });
}

Figures renderFluidSynth(const std::string& bank, int block) {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_settings_setint(settings, "synth.polyphony", 2 * voices);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_synth_t* synth = new_fluid_synth(settings);
    const int font = fluid_synth_sfload(synth, bank.c_str(), 1);
    fluid_synth_set_interp_method(synth, -1, FLUID_INTERP_LINEAR);
    fluid_synth_program_select(synth, 0, font, 0, 0);
    for (int note = firstNote; note < firstNote + voices; ++note)
        fluid_synth_noteon(synth, 0, note, 100);
    const auto figures = timeBlocks(block, [synth](float* left, float* right, int frames) {
        fluid_synth_write_float(synth, frames, left, 0, 1, right, 0, 1);
    });
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return figures;
}

void print(const std::string& name, double value, const char* unit) {
    std::printf("%s: %.4g%s%s\n", name.c_str(), value, unit[0] ? " " : "", unit);
}

} // namespace

int main() {
    const bool silentFiguresPrinted = bench::printSilentBufferFigures();
    for (const int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
        fluid_set_log_function(level, nullptr, nullptr);
    }
    const auto sample = makeSample();
    std::error_code error;
    auto folder = std::filesystem::temp_directory_path(error);
    if (error) folder = "/tmp";
    folder /= "bench_engine-" + std::to_string(getpid());
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "bench_engine: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }

    std::printf(
        "# FluidSynth runs its voice filter even when no filter is asked for, so filter_off against it is "
        "not work-matched; ratio_vs_floor.filter_off is the honest figure for our own loop.\n");
    const double voiceFrames = voices * seconds * sampleRate;
    for (const Filtering filtering : {Filtering::off, Filtering::on, Filtering::moving}) {
        const std::string mode = nameOf(filtering);
        const auto bank = (folder / (mode + ".sf2")).string();
        if (!bench::writeSoundFont(bank, bankSample(sample, filtering))) {
            std::fprintf(stderr, "cannot write %s\n", bank.c_str());
            return 1;
        }
        double engineTotal = 0.0;
        double fluidTotal = 0.0;
        double floorTotal = 0.0;
        for (const int block : {64, 256}) {
            const std::string suffix = mode + ".block" + std::to_string(block);
            // The best of a few runs, alternating, so that a busy machine disturbs all alike.
            Figures ours, theirs, floor;
            for (int run = 0; run < repeats; ++run) {
                const auto engineRun = renderEngine(sample, filtering, block);
                const auto fluidRun = renderFluidSynth(bank, block);
                if (run == 0 || engineRun.totalSeconds < ours.totalSeconds) ours = engineRun;
                if (run == 0 || fluidRun.totalSeconds < theirs.totalSeconds) theirs = fluidRun;
                if (filtering == Filtering::off) {
                    const auto floorRun = renderFloor(sample, block);
                    if (run == 0 || floorRun.totalSeconds < floor.totalSeconds) floor = floorRun;
                }
            }
            engineTotal += ours.totalSeconds;
            fluidTotal += theirs.totalSeconds;
            floorTotal += floor.totalSeconds;
            print("engine.ns_per_voice_frame." + suffix, ours.totalSeconds * 1e9 / voiceFrames, "ns");
            print("engine.realtime_factor." + suffix, seconds / ours.totalSeconds, "x");
            print("engine.p99_block_us." + suffix, ours.p99Microseconds, "us");
            print("engine.worst_block_us." + suffix, ours.worstMicroseconds, "us");
            print("engine.block_period_us.block" + std::to_string(block), block * 1e6 / sampleRate, "us");
            print("fluidsynth.ns_per_voice_frame." + suffix, theirs.totalSeconds * 1e9 / voiceFrames, "ns");
            print("fluidsynth.p99_block_us." + suffix, theirs.p99Microseconds, "us");
            print("engine.ratio_vs_fluidsynth." + suffix, ours.totalSeconds / theirs.totalSeconds, "");
            if (filtering == Filtering::off)
                print("floor.ns_per_voice_frame." + suffix, floor.totalSeconds * 1e9 / voiceFrames, "ns");
        }
        print("engine.ratio_vs_fluidsynth." + mode, engineTotal / fluidTotal, "");
        if (filtering == Filtering::off) print("engine.ratio_vs_floor." + mode, engineTotal / floorTotal, "");
    }
    std::filesystem::remove_all(folder, error);
    return silentFiguresPrinted ? 0 : 1;
}
