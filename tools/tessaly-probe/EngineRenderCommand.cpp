/*
 * Implements the engine-render command. It parses flag-value arguments and checks each --set and
 * each setting in the note script against the sampler's parameter table. It then loads one sample
 * file mapped across all 128 notes of a TSSampler node. Rendering goes block by block up to each
 * script line's time, applying that line's setting, note-on or note-off, and finally writes the
 * stereo result as a WAV. It prints its frame count, its peak and whether every sample was finite.
 * Argument and script errors exit with 2, and file and render failures with 1.
 */
#include "EngineRenderCommand.h"

#include "OfflineSound.h"
#include "Players/Player.h"
#include "Sound/Engine/TSSampler.h"
#include "Sound/Engine/TSSamplerParameters.h"
#include "Sound/SampleFiles.h"
#include "audio/AudioFile.h"
#include "audio/io/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <sstream>

namespace {

using Arguments = std::vector<std::string>;
// Exit status for bad arguments and for an unreadable or invalid note script.
constexpr int usageError = 2;

struct Setting {
    // Points into the table returned by tsSamplerParameterNamed; setting() only builds a Setting
    // after that lookup succeeds, so it is not null there.
    const tessaly::TSSamplerParameterInfo* parameter = nullptr;
    double value = 0;
};

struct EngineRenderOptions {
    std::string sample, notes, out;
    int root = 60;
    double sampleRate = 48000.0;
    // The largest number of frames per render call: 512 unless --block gives a whole number from 1
    // to 8192.
    int block = 512;
    std::vector<Setting> settings;
};

std::optional<double> number(const std::string& text) {
    try {
        size_t used = 0;
        // The whole text must be consumed, so "12abc" stops at 2 and is rejected. stod throws when
        // there are no digits or the value is out of range, which is caught below, and inf or nan
        // fail the finite test.
        const double value = std::stod(text, &used);
        if (used == text.size() && std::isfinite(value)) return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// A parameter by the node's property name with a value inside its range, or an error message.
std::optional<Setting> setting(const std::string& name, double value, std::string& problem) {
    const auto* parameter = tessaly::tsSamplerParameterNamed(name);
    if (!parameter) {
        problem = "unknown parameter \"" + name + "\"";
        return std::nullopt;
    }
    // Both bounds are inclusive.
    if (value < parameter->minValue || value > parameter->maxValue) {
        std::ostringstream text;
        text << "parameter " << name << " takes values from " << parameter->minValue << " to "
             << parameter->maxValue;
        problem = text.str();
        return std::nullopt;
    }
    return Setting{parameter, value};
}

std::optional<EngineRenderOptions> engineRenderOptions(const Arguments& args, std::string& problem) {
    EngineRenderOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        // Every flag takes a value, so a trailing flag on its own is reported rather than ignored.
        if (!hasValue) {
            problem = "missing value after " + args[i];
            return std::nullopt;
        }
        const std::string& value = args[++i];
        const std::string& flag = args[i - 1];
        if (flag == "--sample") {
            options.sample = value;
        } else if (flag == "--notes") {
            options.notes = value;
        } else if (flag == "--out") {
            options.out = value;
        } else if (flag == "--root") {
            // A numeric root is truncated to int, and any other text is parsed as a note name;
            // either way the result must land in 0-127.
            const auto note =
                number(value) ? std::optional<int>(int(*number(value))) : tessaly::parseNoteName(value);
            if (!note || *note < 0 || *note > 127) {
                problem = "the root is a note number 0-127 or a note name, not " + value;
                return std::nullopt;
            }
            options.root = *note;
        } else if (flag == "--sample-rate") {
            const auto rate = number(value);
            if (!rate || *rate < 8000.0 || *rate > 384000.0) {
                problem = "the sample rate is 8000-384000 Hz, not " + value;
                return std::nullopt;
            }
            options.sampleRate = *rate;
        } else if (flag == "--block") {
            const auto block = number(value);
            // The value must also be whole, so 256.5 is rejected.
            if (!block || *block < 1 || *block > 8192 || *block != std::floor(*block)) {
                problem = "the block is 1-8192 frames, not " + value;
                return std::nullopt;
            }
            options.block = int(*block);
        } else if (flag == "--set") {
            const auto equals = value.find('=');
            // The text after the first '=' must parse as a number, and the name before it is then
            // checked by setting(), which fills problem when it fails.
            const auto parsed = equals == std::string::npos ? std::nullopt : number(value.substr(equals + 1));
            if (!parsed) {
                problem = "--set takes NAME=VALUE, not " + value;
                return std::nullopt;
            }
            const auto chosen = setting(value.substr(0, equals), *parsed, problem);
            if (!chosen) return std::nullopt;
            options.settings.push_back(*chosen);
        } else {
            problem = "unknown option " + flag;
            return std::nullopt;
        }
    }
    // Everything else has a default.
    if (options.sample.empty() || options.notes.empty() || options.out.empty()) {
        problem = "--sample, --notes and --out are needed";
        return std::nullopt;
    }
    return options;
}

tessaly::TSSampleDescriptor wholeKeyboard(int root) {
    tessaly::TSSampleDescriptor descriptor;
    descriptor.noteNumber = root;
    // Uses equal temperament from 440 Hz at note 69, so the default root 60 gives 440 × 2^(-9/12)
    // ≈ 261.63 Hz.
    descriptor.noteFrequency = float(440.0 * std::exp2((root - 69) / 12.0));
    descriptor.minimumNoteNumber = 0;
    // The single sample is mapped to every note from 0 to 127.
    descriptor.maximumNoteNumber = 127;
    descriptor.minimumVelocity = -1;
    descriptor.maximumVelocity = -1;
    return descriptor;
}

} // namespace

int engineRenderCommand(const Arguments& args) {
    std::string problem;
    const auto options = engineRenderOptions(args, problem);
    if (!options) {
        std::cerr << "tessaly-probe engine-render: " << problem << "\n";
        return usageError;
    }
    const auto script = readNoteScript(options->notes, true);
    if (!script) {
        std::cerr << "tessaly-probe engine-render: cannot read the note script " << options->notes << "\n";
        return usageError;
    }
    // Script settings are checked before any rendering, so the parameter lookup made when applying
    // them later cannot come back null.
    for (const NoteScriptLine& line : *script) {
        if (!line.setting) continue;
        if (!setting(*line.setting, line.value, problem)) {
            std::cerr << "tessaly-probe engine-render: at " << line.seconds << " s: " << problem << "\n";
            return usageError;
        }
    }
    foundation::Error error;
    const auto file = audio::AudioFile::open(options->sample, &error);
    if (!file) {
        std::cerr << "tessaly-probe engine-render: cannot open " << options->sample << ": "
                  << error.localizedDescription << "\n";
        return 1;
    }

    tessaly::TSSampler node;
    if (!node.allocateRenderResources(options->sampleRate, 2, options->block)) {
        std::cerr << "tessaly-probe engine-render: the node cannot render at " << options->sampleRate
                  << " Hz\n";
        return 1;
    }
    node.loadSampleFile(wholeKeyboard(options->root), file);
    node.buildSimpleKeyMap();
    // Command-line settings are applied once, after the sample is loaded and the key map is built,
    // and before anything is rendered.
    for (const Setting& each : options->settings)
        node.setValue(each.parameter->address, each.value);

    std::vector<std::vector<float>> output(2);
    std::vector<float> left(size_t(options->block)), right(size_t(options->block));
    const auto renderUntil = [&](double seconds) {
        // The target frame is round(seconds × rate), floored at 0; 0.25 s at 48000 Hz is 12000
        // frames, rendered as 23 blocks of 512 and then one of 224. A time at or before what is
        // already rendered adds nothing, so the event takes effect at the current position.
        const auto end = size_t(std::max<long long>(0, std::llround(seconds * options->sampleRate)));
        while (output[0].size() < end) {
            const int frames = int(std::min<size_t>(size_t(options->block), end - output[0].size()));
            float* channels[2] = {left.data(), right.data()};
            node.render({channels, 2, frames});
            // Only the first frames samples of the buffers are kept, since the last block may be
            // shorter than block.
            output[0].insert(output[0].end(), left.begin(), left.begin() + frames);
            output[1].insert(output[1].end(), right.begin(), right.begin() + frames);
        }
    };
    for (const NoteScriptLine& line : *script) {
        // Lines take effect in script order, each at the frame reached for its time.
        renderUntil(line.seconds);
        if (line.setting)
            node.setValue(tessaly::tsSamplerParameterNamed(*line.setting)->address, line.value);
        else if (line.on)
            node.play(uint8_t(std::clamp(line.note, 0, 127)), uint8_t(tessaly::midiVelocity(line.velocity)));
        else
            node.stop(uint8_t(std::clamp(line.note, 0, 127)));
    }
    // Rendering continues past the last event by releaseTailSeconds so released notes can ring
    // out; an empty script yields only that tail.
    renderUntil((script->empty() ? 0.0 : script->back().seconds) + releaseTailSeconds);

    // The file is written before the checks below, so output with non-finite samples is still
    // saved.
    if (!audio::WavWriter::write(options->out, output, options->sampleRate, &error)) {
        std::cerr << "tessaly-probe engine-render: " << error.localizedDescription << "\n";
        return 1;
    }
    double peak = 0.0;
    bool finite = true;
    for (const auto& channel : output) {
        for (const float value : channel) {
            // Non-finite samples are left out of the peak and turn the finite report to no.
            if (!std::isfinite(value))
                finite = false;
            else
                peak = std::max(peak, double(std::fabs(value)));
        }
    }
    std::cout << "frames: " << output[0].size() << "\n";
    std::cout << "peak: " << peak << "\n";
    std::cout << "finite: " << (finite ? "yes" : "no") << "\n";
    return 0;
}
