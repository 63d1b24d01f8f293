/*
 * Implements the render, prepare-exs and defaults commands. render reads its options and note
 * script, routes alerts (and, with --trace, engine call traces) to standard output, and loads the
 * instrument through OfflineSound. It then renders up to each line's time before calling the
 * shared sampler, and ends with a release tail and the WAV file. With --trace, the sampler's
 * player and the engine's output node are replaced by printing proxies that forward every call.
 * prepare-exs prints where each sample of a prepared EXS instrument is found, and defaults prints
 * the settings.
 */
#include "SoundCommands.h"
#include "OfflineSound.h"

#include "Players/FixedPathInstrument.h"
#include "Players/Player.h"
#include "Sound/FileUtils.h"
#include "Sound/Instrument.h"
#include "Sound/Sampler/Sampler.h"
#include "Sound/Settings.h"
#include "audio/CallTrace.h"
#include "audio/io/EngineManager.h"
#include "audio/units/ExsInstrument.h"
#include "audio/units/ExsSampleLocator.h"
#include "foundation/AlertSink.h"
#include "foundation/UserDefaults.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace {

using Arguments = std::vector<std::string>;
constexpr int usageError = 2;

// Passes every call on to a player and prints it first.
class TracingPlayer final : public tessaly::Player {
public:
    // Wraps the given player; instrument() and transpose() are forwarded without printing.
    explicit TracingPlayer(std::shared_ptr<tessaly::Player> player) : player_(std::move(player)) {}

    std::shared_ptr<tessaly::Instrument> instrument() const override { return player_->instrument(); }
    std::shared_ptr<audio::AudioNode>
    loadInstrument(std::shared_ptr<tessaly::Instrument> instrument) override {
        std::cout << "player.loadInstrument(" << instrument->title << ")\n";
        return player_->loadInstrument(std::move(instrument));
    }
    void play(int note, double velocity) override {
        // Shows the 0-1 velocity next to the MIDI velocity that midiVelocity makes of it.
        std::cout << "player.play(" << note << ", " << velocity << ") -> velocity "
                  << tessaly::midiVelocity(velocity) << "\n";
        player_->play(note, velocity);
    }
    void stop(int note) override {
        std::cout << "player.stop(" << note << ")\n";
        player_->stop(note);
    }
    void unload() override {
        std::cout << "player.unload()\n";
        player_->unload();
    }
    double transpose() const override { return player_->transpose(); }
    void setTranspose(double transpose) override {
        std::cout << "player.transpose = " << transpose << "\n";
        player_->setTranspose(transpose);
    }

private:
    std::shared_ptr<tessaly::Player> player_;
};

// Passes the engine's calls on to its output node, printing all but the renders, which it counts.
class TracingNode final : public audio::AudioNode {
public:
    explicit TracingNode(std::shared_ptr<audio::AudioNode> node) : node_(std::move(node)) {}

    bool allocateRenderResources(double sampleRate, int channelCount, int maximumFramesToRender) override {
        std::cout << "node.allocateRenderResources(" << sampleRate << " Hz, " << channelCount << " channels, "
                  << maximumFramesToRender << " frames)\n";
        return node_->allocateRenderResources(sampleRate, channelCount, maximumFramesToRender);
    }
    void deallocateRenderResources() override {
        std::cout << "node.deallocateRenderResources()\n";
        node_->deallocateRenderResources();
    }
    void render(const audio::RenderBuffers& buffers) override {
        // Renders are counted rather than printed; relaxed ordering is enough for plain totals.
        renders_.fetch_add(1, std::memory_order_relaxed);
        frames_.fetch_add(buffers.frameCount, std::memory_order_relaxed);
        node_->render(buffers);
    }
    bool renderResourcesAllocated() const override { return node_->renderResourcesAllocated(); }

    void printRenders() {
        // exchange reads and resets each total, so every line covers the renders since the
        // previous one. For example, three calls of 512 frames print "node.render x3 (1536
        // frames)".
        std::cout << "node.render x" << renders_.exchange(0) << " (" << frames_.exchange(0) << " frames)\n";
    }

private:
    std::shared_ptr<audio::AudioNode> node_;
    std::atomic<long long> renders_{0};
    std::atomic<long long> frames_{0};
};

struct RenderOptions {
    std::string instrument, notes, out;
    double sampleRate = 0;
    bool trace = false;
    bool limiter = true;
};

// Flags stand alone, and the other options take the next argument. An unknown word, or an option
// at the end with no value, is a usage error.
std::optional<RenderOptions> renderOptions(const Arguments& args) {
    RenderOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--trace")
            options.trace = true;
        else if (args[i] == "--no-limiter")
            options.limiter = false;
        else if (args[i] == "--instrument" && hasValue)
            options.instrument = args[++i];
        else if (args[i] == "--notes" && hasValue)
            options.notes = args[++i];
        else if (args[i] == "--out" && hasValue)
            options.out = args[++i];
        else if (args[i] == "--sample-rate" && hasValue)
            options.sampleRate = std::atof(args[++i].c_str());
        else
            return std::nullopt;
    }
    // The three paths are required. --sample-rate goes through atof, so a word like "abc" reads as
    // 0, which load treats as keeping the default rate.
    if (options.instrument.empty() || options.notes.empty() || options.out.empty()) return std::nullopt;
    return options;
}

} // namespace

int renderCommand(const Arguments& args) {
    const auto options = renderOptions(args);
    if (!options) return usageError;
    const auto script = readNoteScript(options->notes);
    if (!script) {
        std::cerr << "tessaly-probe: cannot read the note script " << options->notes << "\n";
        return 1;
    }
    // Set before load, which reports a failed instrument load through an alert.
    foundation::AlertSink::setPresenter([](const foundation::Alert& alert) {
        std::cout << "alert: " << alert.title << ": " << alert.message << "\n";
    });
    if (options->trace) audio::setCallTrace([](const std::string& call) { std::cout << call << "\n"; });
    OfflineSound::SampleAdded sampleAdded;
    if (options->trace)
        sampleAdded = [](int note, const std::string& path) {
            std::cout << "sample added: " << note << " " << path << "\n";
        };
    const auto sound = OfflineSound::load(options->instrument, options->sampleRate, sampleAdded);
    if (!sound) return 1;
    audio::EngineManager::engine().setLimiterBypassed(!options->limiter);

    tessaly::Sampler& sampler = tessaly::Sampler::shared();
    // Wrapping needs a player from the load, and the output node is swapped only in that same
    // case.
    if (options->trace && sampler.currentPlayer) {
        sampler.currentPlayer = std::make_shared<TracingPlayer>(sampler.currentPlayer);
        // The engine restarts on the wrapped node, so the node's own resources stay whole.
        auto tracingNode = std::make_shared<TracingNode>(audio::EngineManager::output());
        audio::EngineManager::stop();
        audio::EngineManager::setOutput(tracingNode);
        audio::EngineManager::start();
        // After each render, this prints the node's counts since the previous render.
        sound->afterRender = [tracingNode] { tracingNode->printRenders(); };
    }

    // Rendering up to a line's time before making its call puts the note at that point in the
    // output. The lines are time-sorted, so the output only grows.
    for (const NoteScriptLine& line : *script) {
        sound->renderUntil(line.seconds);
        if (options->trace) std::cout << "at " << line.seconds << " s: ";
        if (line.on)
            sampler.playNote(line.note, line.velocity);
        else
            sampler.stopNote(line.note);
        if (options->trace && !sampler.currentPlayer) std::cout << "(no player)\n";
    }
    // Two seconds past the last line let the releases ring out; an empty script still gives two
    // seconds of output.
    sound->renderUntil((script->empty() ? 0.0 : script->back().seconds) + releaseTailSeconds);
    const bool written = sound->finish(options->out);
    // Call tracing is cleared once the file has been written or has failed.
    audio::setCallTrace({});
    return written ? 0 : 1;
}

int prepareExsCommand(const Arguments& args) {
    if (args.size() != 1) return usageError;
    const auto instrument = tessaly::Instrument::fromPath(args[0]);
    // A path that opens as some other instrument type is refused with the same message.
    if (!instrument || instrument->type != tessaly::InstrumentType::exs24) {
        std::cerr << "tessaly-probe: no exs instrument at " << args[0] << "\n";
        return 1;
    }
    const std::string documents = tessaly::FileUtils::documentsDirectory();
    // The prepared file's path is printed first, then one line per sample with its found path or
    // "missing".
    const auto prepared = tessaly::prepareFixedPathInstrument(*instrument, documents);
    if (!prepared) {
        std::cout << "not prepared\n";
        return 1;
    }
    std::cout << *prepared << "\n";
    foundation::Error error;
    const auto exs = audio::ExsInstrument::read(*prepared, &error);
    if (!exs) {
        std::cerr << "tessaly-probe: " << error.localizedDescription << "\n";
        return 1;
    }
    for (const auto& sample : exs->samples) {
        const auto located = audio::locateExsSample(sample, *prepared, documents);
        std::cout << sample.folder << "/" << sample.fileName << " -> " << located.value_or("missing") << "\n";
    }
    return 0;
}

int defaultsCommand(const Arguments& args) {
    if (!args.empty()) return usageError;
    // Registers the defaults, then takes the stored dictionary and lets each effective value
    // replace the entry with the same key, or add it.
    tessaly::Settings::registerDefaultSettings();
    auto values = foundation::UserDefaults::standard().dictionaryRepresentation();
    values.update(tessaly::Settings::effectiveValues());
    std::cout << values.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return 0;
}
