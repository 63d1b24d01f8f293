// Render cost of the sample-playback engine playing the application's grand piano, beside
// FluidSynth on the same notes and sample data, and beside the tightest plain loop doing the
// same interpolation and gain (the floor); first, what a buffer costs while nothing sounds
// (SilentBuffer.cpp). Prints `name: value unit` lines; never fails on a figure.

#include "SilentBuffer.h"
#include "Sound/Engine/TSSampler.h"
#include "Sound/Instrument.h"
#include "Sound/SampleFiles.h"
#include "SoundFontWriter.h"
#include "audio/AudioFile.h"

#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The rate both sides render at; each sample's own rate is folded into its playback step.
constexpr double sampleRate = 48000.0;
// Each timed render lasts this long, and the moving filter's sweep and the bank's modulation
// attack are stretched over it.
constexpr double seconds = 10.0;
// The application's device buffer.
constexpr int block = 128;
// Runs per voice count; the run with the least total time is kept.
constexpr int repeats = 5;
constexpr int voiceCounts[] = {1, 4, 16, 64};
// The loop every sample plays once reached, as fractions of its length: the notes sound for
// the whole render on both sides, so every voice costs the same throughout.
constexpr double loopStartFraction = 0.5;
// For a sample of 100000 frames the loop runs from frame 50000 to 95000.
constexpr double loopEndFraction = 0.95;

// One sample of the piano: its root and its frames, left and right.
struct PianoSample {
    int root = 60;
    double rate = 44100.0;
    std::vector<float> left, right;

    size_t frames() const { return left.size(); }
    // Truncated: 100001 frames give a loop start of 50000.
    uint32_t loopStart() const { return static_cast<uint32_t>(frames() * loopStartFraction); }
    uint32_t loopEnd() const { return static_cast<uint32_t>(frames() * loopEndFraction); }
};

// Equal temperament with note 69 at 440 Hz: note 60 gives about 261.63 Hz.
float rootFrequency(int note) {
    return 440.0f * std::exp2((static_cast<float>(note) - 69.0f) / 12.0f);
}

// The grand piano of the bundle, every file as the sample-folder player reads it.
std::vector<PianoSample> loadPiano() {
    // Empty when the instrument cannot be found or no file reads; files whose stem is not a note
    // or that cannot be opened or read are skipped.
    const auto piano = tessaly::Instrument::fromPath("${bundle}/Instruments/Grand Piano");
    if (!piano) return {};
    std::vector<PianoSample> samples;
    for (const std::string& path : tessaly::audioFiles(piano->directory, true)) {
        const auto note = tessaly::noteNumber(std::filesystem::path(path).stem().string());
        const auto file = audio::AudioFile::open(path);
        if (!note || !file) continue;
        const auto channels = file->readChannels();
        if (!channels || channels->empty()) continue;
        PianoSample sample;
        sample.root = *note;
        sample.rate = file->sampleRate();
        sample.left = channels->front();
        // A mono file gets its one channel copied to the right, so every sample plays as stereo on
        // both sides.
        sample.right = channels->size() > 1 ? (*channels)[1] : channels->front();
        samples.push_back(std::move(sample));
    }
    return samples;
}

// The sample a note plays: the nearest root, in Hz, as the engine's simple key map finds it.
const PianoSample& sampleOf(const std::vector<PianoSample>& piano, int note) {
    // Requires a non-empty piano. Distance is in Hz, not semitones, and ties keep the earlier
    // sample: with roots 60 and 64, note 62 (293.66 Hz) is 32.03 Hz from 60 and 35.97 Hz from 64,
    // so the sample at 60 plays it.
    const PianoSample* nearest = &piano.front();
    float distance = 1000000.0f;
    for (const PianoSample& sample : piano) {
        const float d = std::fabs(rootFrequency(sample.root) - rootFrequency(note));
        if (d < distance) {
            distance = d;
            nearest = &sample;
        }
    }
    return *nearest;
}

// Notes spread evenly over the keyboard's middle six octaves, one per voice.
std::vector<int> notesFor(int voices) {
    // Integer spacing over 64 notes from 30: one voice plays 62; four play 38, 54, 70 and 86;
    // sixty-four play every note from 30 to 93, spacing / 2 being 0.
    const int spacing = 64 / voices;
    std::vector<int> notes;
    for (int k = 0; k < voices; ++k)
        notes.push_back(30 + spacing * k + spacing / 2);
    return notes;
}

struct Figures {
    double totalSeconds = 0.0;
    double p99Microseconds = 0.0;
    double worstMicroseconds = 0.0;
};

// Renders 10 s in device buffers, timing each buffer.
Figures timeBlocks(const std::function<void(float*, float*, int)>& render) {
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    // 480000 frames in 128-frame buffers: 3750 buffers.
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
    // Sorted ascending; with 3750 buffers the 99th percentile is index floor(0.99 * 3749) = 3711.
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
    // Reached only for a value outside the three enumerators.
    return "";
}

tessaly::TSSamplerSettings engineSettings(Filtering filtering) {
    tessaly::TSSamplerSettings settings{.filterResonance = 3.0, .releaseDuration = 1.0};
    // Any mode but off enables the engine's filter; only moving sets the cutoff, strength and
    // attack that sweep it.
    settings.filterEnable = filtering != Filtering::off;
    if (filtering == Filtering::moving) {
        // From twice the pitch to 22 times it over the whole render: new coefficients every chunk.
        settings.filterCutoff = 1.0;
        settings.filterStrength = 20.0;
        settings.filterAttackDuration = seconds;
    }
    return settings;
}

std::vector<int16_t> sixteenBit(const std::vector<float>& frames) {
    std::vector<int16_t> data(frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        data[i] = static_cast<int16_t>(std::clamp(std::lround(frames[i] * 32768.0f), -32768L, 32767L));
    return data;
}

// One zone per sample with the piano's frames in 16 bits, the same loop points as the engine side
// and filter settings chosen by the same mode.
bench::SoundFontBank bankOf(const std::vector<PianoSample>& piano, Filtering filtering) {
    bench::SoundFontBank bank;
    for (const PianoSample& sample : piano) {
        bench::SoundFontSample zone;
        zone.left = sixteenBit(sample.left);
        zone.right = sixteenBit(sample.right);
        zone.sampleRate = static_cast<uint32_t>(sample.rate);
        zone.rootKey = static_cast<uint8_t>(sample.root);
        zone.loopStart = sample.loopStart();
        zone.loopEnd = sample.loopEnd();
        // The keys this sample plays in the engine's key map, which are contiguous.
        int low = 128, high = -1;
        // Every note goes through sampleOf, so each zone covers exactly the notes the engine gives
        // that sample; this costs 128 scans of the piano per sample.
        for (int note = 0; note < 128; ++note) {
            if (&sampleOf(piano, note) != &sample) continue;
            low = std::min(low, note);
            high = std::max(high, note);
        }
        // A sample no note chooses gets no zone.
        if (high < 0) continue;
        zone.lowKey = static_cast<uint8_t>(low);
        zone.highKey = static_cast<uint8_t>(high);
        bank.samples.push_back(std::move(zone));
    }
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
        // round(1200 * log2(10)) = 3986 timecents, about 10 s, the length of the render.
        bank.modEnvAttackTimecents = static_cast<int16_t>(std::lround(1200.0 * std::log2(seconds)));
    }
    return bank;
}

// The engine with every sample of the piano loaded, looping, and its key map built.
class EngineSide {
public:
    // Render resources are set for two channels and 128-frame buffers before any sample is loaded;
    // the key map is built only once every sample is in.
    EngineSide(const std::vector<PianoSample>& piano, Filtering filtering)
        : sampler_(engineSettings(filtering)) {
        sampler_.allocateRenderResources(sampleRate, 2, block);
        for (const PianoSample& sample : piano) {
            // Planar layout: every left frame, then every right frame; sampleCount is the frames
            // per channel.
            std::vector<float> planar(sample.left);
            planar.insert(planar.end(), sample.right.begin(), sample.right.end());
            tessaly::SampleDataDescriptor descriptor;
            descriptor.sampleDescriptor.noteNumber = sample.root;
            descriptor.sampleDescriptor.noteFrequency = rootFrequency(sample.root);
            descriptor.sampleDescriptor.minimumNoteNumber = -1;
            descriptor.sampleDescriptor.maximumNoteNumber = -1;
            descriptor.sampleDescriptor.minimumVelocity = -1;
            descriptor.sampleDescriptor.maximumVelocity = -1;
            descriptor.sampleDescriptor.isLooping = true;
            descriptor.sampleDescriptor.loopStartPoint = static_cast<float>(sample.loopStart());
            descriptor.sampleDescriptor.loopEndPoint = static_cast<float>(sample.loopEnd());
            descriptor.sampleRate = static_cast<float>(sample.rate);
            descriptor.channelCount = 2;
            descriptor.sampleCount = static_cast<int32_t>(sample.frames());
            descriptor.data = planar.data();
            sampler_.loadRawSampleData(descriptor);
        }
        sampler_.buildSimpleKeyMap();
    }

    // Notes start before the timer, so only rendering is measured; afterwards every voice is
    // stopped, so successive calls do not add to one another's voices.
    Figures render(const std::vector<int>& notes) {
        for (const int note : notes)
            sampler_.play(static_cast<uint8_t>(note), 100);
        const auto figures = timeBlocks([this](float* left, float* right, int frames) {
            float* channels[2] = {left, right};
            sampler_.render({channels, 2, frames});
        });
        sampler_.stopAllVoices();
        sampler_.restartVoices();
        return figures;
    }

private:
    tessaly::TSSampler sampler_;
};

class FluidSynthSide {
public:
    // Reverb and chorus are off and one core renders, so only the voices are timed, on one thread;
    // linear interpolation on every channel (-1) matches the floor loop's.
    explicit FluidSynthSide(const std::string& bank) {
        settings_ = new_fluid_settings();
        fluid_settings_setnum(settings_, "synth.sample-rate", sampleRate);
        fluid_settings_setint(settings_, "synth.reverb.active", 0);
        fluid_settings_setint(settings_, "synth.chorus.active", 0);
        // A stereo sample takes two of its voices.
        fluid_settings_setint(settings_, "synth.polyphony", 256);
        fluid_settings_setint(settings_, "synth.cpu-cores", 1);
        synth_ = new_fluid_synth(settings_);
        const int font = fluid_synth_sfload(synth_, bank.c_str(), 1);
        fluid_synth_set_interp_method(synth_, -1, FLUID_INTERP_LINEAR);
        // Channel 0 plays bank 0, preset 0 of the loaded font, the one preset writeSoundFont
        // makes.
        fluid_synth_program_select(synth_, 0, font, 0, 0);
    }
    // The synth is deleted before the settings it was made from.
    ~FluidSynthSide() {
        delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
    }
    // The side owns both raw pointers, so copies are forbidden to keep them from being deleted
    // twice.
    FluidSynthSide(const FluidSynthSide&) = delete;
    FluidSynthSide& operator=(const FluidSynthSide&) = delete;

    Figures render(const std::vector<int>& notes) {
        for (const int note : notes)
            fluid_synth_noteon(synth_, 0, note, 100);
        const auto figures = timeBlocks([this](float* left, float* right, int frames) {
            // Left and right are written into separate buffers from offset 0 with a stride of 1.
            fluid_synth_write_float(synth_, frames, left, 0, 1, right, 0, 1);
        });
        // All sounds off, then one untimed buffer, so the cut voices are processed before the next
        // run starts its notes.
        fluid_synth_all_sounds_off(synth_, -1);
        std::vector<float> left(block), right(block);
        fluid_synth_write_float(synth_, block, left.data(), 0, 1, right.data(), 0, 1);
        return figures;
    }

private:
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
};

// The least any sampler does for these voices, written for speed: per voice, runs of frames
// that do not reach the loop's end, each frame read from both channels with the engine's
// linear interpolation, scaled by the voice's gain and added to both outputs.
struct FloorVoice {
    const float* left;
    const float* right;
    // Read position and step per output frame, both in frames of the sample.
    double position;
    double increment;
    double loopStart;
    double loopEnd;
    // Velocity 100 taken as a linear gain of 100/127.
    float gain;
};

// The restrict pointers promise no overlap, so the loop can be vectorised. At position 10.25 it
// adds (0.75 * x[10] + 0.25 * x[11]) * gain; index + 1 is read, so the caller keeps positions at
// or before the loop end.
void floorRun(const float* __restrict left, const float* __restrict right, double position, double increment,
              float gain, float* __restrict leftOut, float* __restrict rightOut, int count) {
    for (int i = 0; i < count; ++i) {
        const double at = position + i * increment;
        const auto index = static_cast<int>(at);
        const auto frac = static_cast<float>(at - index);
        leftOut[i] += ((1.0f - frac) * left[index] + frac * left[index + 1]) * gain;
        rightOut[i] += ((1.0f - frac) * right[index] + frac * right[index + 1]) * gain;
    }
}

// Voices are built afresh on each call, starting at frame 0. The step converts rate and pitch
// together: a 44100 Hz sample rooted at 60 playing note 62 moves (44100 / 48000) * 1.12246 =
// 1.0313 frames per output frame.
Figures renderFloor(const std::vector<PianoSample>& piano, const std::vector<int>& notes) {
    std::vector<FloorVoice> voices;
    for (const int note : notes) {
        const PianoSample& sample = sampleOf(piano, note);
        const double increment =
            (sample.rate / sampleRate) * (rootFrequency(note) / rootFrequency(sample.root));
        voices.push_back({sample.left.data(), sample.right.data(), 0.0, increment,
                          static_cast<double>(sample.loopStart()), static_cast<double>(sample.loopEnd()),
                          100.0f / 127.0f});
    }
    return timeBlocks([&voices](float* left, float* right, int frames) {
        // Cleared first, since floorRun adds into the outputs.
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        for (FloorVoice& voice : voices) {
            for (int done = 0; done < frames;) {
                // The frames whose positions stay at or before the loop's end.
                const int fit = static_cast<int>((voice.loopEnd - voice.position) / voice.increment) + 1;
                // With the loop end at 1000, position 990 and step 1.5, fit is floor(10 / 1.5) + 1
                // = 7; count is at least 1, so the loop always advances, and at most the frames
                // left in the buffer.
                const int count = std::clamp(fit, 1, frames - done);
                floorRun(voice.left, voice.right, voice.position, voice.increment, voice.gain, left + done,
                         right + done, count);
                voice.position += count * voice.increment;
                // Passing the end jumps back by the loop's length and keeps the fraction: with the
                // loop at 500 to 1000, position 1000.5 becomes 500.5.
                if (voice.position > voice.loopEnd) voice.position += voice.loopStart - voice.loopEnd;
                done += count;
            }
        }
    });
}

void print(const std::string& name, double value, const char* unit) {
    // Four significant digits; the space before the unit is left out when the unit is empty, as
    // for ratios.
    std::printf("%s: %.4g%s%s\n", name.c_str(), value, unit[0] ? " " : "", unit);
}

} // namespace

int main() {
    // The silent-buffer figures come first; their failure only changes the exit status.
    const bool silentFiguresPrinted = bench::printSilentBufferFigures();
    // A null log function at each level keeps FluidSynth's messages out of the name: value output.
    for (const int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
        fluid_set_log_function(level, nullptr, nullptr);
    }
    const auto piano = loadPiano();
    if (piano.empty()) {
        std::fprintf(stderr, "bench_engine: the grand piano could not be read\n");
        return 1;
    }
    std::error_code error;
    // The banks go in a folder named after the process id, under the system's temporary folder, or
    // /tmp when none is found.
    auto folder = std::filesystem::temp_directory_path(error);
    if (error) folder = "/tmp";
    folder /= "bench_engine-" + std::to_string(getpid());
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "bench_engine: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }

    std::printf(
        "# The grand piano's stereo samples, looping, %d-frame buffers at %.0f Hz; voicesN plays N notes "
        "spread over notes 30-93 at velocity 100 (FluidSynth plays a stereo sample on two of its "
        "voices). The best of %d runs, alternating. Without a voice count, a ratio is the "
        "largest over 1, 4, 16 and 64 voices.\n",
        block, sampleRate, repeats);
    std::printf(
        "# FluidSynth runs its voice filter even when no filter is asked for, so filter_off against it is "
        "not work-matched; engine.ratio_vs_floor (filter off) is the honest figure for our own loop.\n");
    // Each mode writes its own bank and builds both sides once, reused for all four voice counts.
    for (const Filtering filtering : {Filtering::off, Filtering::on, Filtering::moving}) {
        const std::string mode = nameOf(filtering);
        const auto bankPath = (folder / (mode + ".sf2")).string();
        if (!bench::writeSoundFont(bankPath, bankOf(piano, filtering))) {
            std::fprintf(stderr, "cannot write %s\n", bankPath.c_str());
            return 1;
        }
        EngineSide engine(piano, filtering);
        FluidSynthSide fluidSynth(bankPath);
        double worstRatio = 0.0;
        for (const int voices : voiceCounts) {
            const auto notes = notesFor(voices);
            const std::string suffix = mode + ".voices" + std::to_string(voices);
            // The best of a few runs, alternating, so that a busy machine disturbs all alike.
            Figures ours, theirs, floor;
            for (int run = 0; run < repeats; ++run) {
                const auto engineRun = engine.render(notes);
                const auto fluidRun = fluidSynth.render(notes);
                // The run with the least total time is kept whole, its p99 and worst buffer
                // included. The floor loop has no filter, so it runs only with filtering off.
                if (run == 0 || engineRun.totalSeconds < ours.totalSeconds) ours = engineRun;
                if (run == 0 || fluidRun.totalSeconds < theirs.totalSeconds) theirs = fluidRun;
                if (filtering == Filtering::off) {
                    const auto floorRun = renderFloor(piano, notes);
                    if (run == 0 || floorRun.totalSeconds < floor.totalSeconds) floor = floorRun;
                }
            }
            // Voice frames rendered per run: 16 voices give 16 * 480000 = 7.68 million, the
            // divisor for nanoseconds per voice frame.
            const double voiceFrames = voices * seconds * sampleRate;
            // Above 1 the engine took longer than FluidSynth.
            const double ratio = ours.totalSeconds / theirs.totalSeconds;
            worstRatio = std::max(worstRatio, ratio);
            print("engine.ns_per_voice_frame." + suffix, ours.totalSeconds * 1e9 / voiceFrames, "ns");
            print("engine.p99_block_us." + suffix, ours.p99Microseconds, "us");
            print("engine.worst_block_us." + suffix, ours.worstMicroseconds, "us");
            print("fluidsynth.ns_per_voice_frame." + suffix, theirs.totalSeconds * 1e9 / voiceFrames, "ns");
            print("engine.ratio_vs_fluidsynth." + suffix, ratio, "");
            if (filtering == Filtering::off) {
                const std::string count = "voices" + std::to_string(voices);
                print("floor.ns_per_voice_frame." + count, floor.totalSeconds * 1e9 / voiceFrames, "ns");
                print("engine.ratio_vs_floor." + count, ours.totalSeconds / floor.totalSeconds, "");
            }
        }
        // Per mode, the largest ratio over the voice counts, printed without a voice suffix.
        print("engine.ratio_vs_fluidsynth." + mode, worstRatio, "");
    }
    // An error while removing the banks is ignored.
    std::filesystem::remove_all(folder, error);
    // Exit status 1 when the silent-buffer figures could not be printed, even though every other
    // figure was.
    return silentFiguresPrinted ? 0 : 1;
}
