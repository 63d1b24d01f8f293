#include "SoundCommands.h"

#include "Players/FixedPathInstrument.h"
#include "Players/Player.h"
#include "Players/SamplePlayer.h"
#include "Sound/FileUtils.h"
#include "Sound/Instrument.h"
#include "Sound/SampleFiles.h"
#include "Sound/Sampler/Sampler.h"
#include "Sound/Settings.h"
#include "audio/AudioFile.h"
#include "audio/CallTrace.h"
#include "audio/io/AudioSettings.h"
#include "audio/io/EngineManager.h"
#include "audio/io/OfflineDriver.h"
#include "audio/io/WavWriter.h"
#include "audio/units/ExsInstrument.h"
#include "audio/units/ExsSampleLocator.h"
#include "foundation/AlertSink.h"
#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

using Arguments = std::vector<std::string>;
constexpr int usageError = 2;
// Rendered after the last line of the script, for the releases to ring out.
constexpr double tailSeconds = 2.0;

struct ScriptLine {
    double seconds = 0;
    bool on = false;
    int note = 0;
    double velocity = 0;
};

std::optional<std::vector<ScriptLine>> readScript(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::vector<ScriptLine> lines;
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream words(text);
        ScriptLine line;
        std::string kind;
        if (!(words >> line.seconds)) continue; // blank line
        if (!(words >> kind >> line.note) || line.seconds < 0 || (kind != "on" && kind != "off"))
            return std::nullopt;
        line.on = kind == "on";
        if (line.on && !(words >> line.velocity)) return std::nullopt;
        lines.push_back(line);
    }
    std::stable_sort(lines.begin(), lines.end(), [](auto& a, auto& b) { return a.seconds < b.seconds; });
    return lines;
}

// Passes every call on to a player and prints it first.
class TracingPlayer final : public tessaly::Player {
public:
    explicit TracingPlayer(std::shared_ptr<tessaly::Player> player) : player_(std::move(player)) {}

    std::shared_ptr<tessaly::Instrument> instrument() const override { return player_->instrument(); }
    std::shared_ptr<audio::AudioNode>
    loadInstrument(std::shared_ptr<tessaly::Instrument> instrument) override {
        std::cout << "player.loadInstrument(" << instrument->title << ")\n";
        return player_->loadInstrument(std::move(instrument));
    }
    void play(int note, double velocity) override {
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
        renders_.fetch_add(1, std::memory_order_relaxed);
        frames_.fetch_add(buffers.frameCount, std::memory_order_relaxed);
        node_->render(buffers);
    }
    bool renderResourcesAllocated() const override { return node_->renderResourcesAllocated(); }

    void printRenders() {
        std::cout << "node.render x" << renders_.exchange(0) << " (" << frames_.exchange(0) << " frames)\n";
    }

private:
    std::shared_ptr<audio::AudioNode> node_;
    std::atomic<long long> renders_{0};
    std::atomic<long long> frames_{0};
};

// Sample files of the folder the sample player will add: a note in 0-127 and a file that opens.
std::size_t playableSampleFiles(const std::string& folder) {
    std::size_t count = 0;
    for (const auto& path : tessaly::audioFiles(folder, false)) {
        const auto note = tessaly::noteNumber(std::filesystem::path(path).stem().string());
        if (note && *note >= 0 && *note <= 127 && audio::AudioFile::open(path)) ++count;
    }
    return count;
}

struct RenderOptions {
    std::string instrument, notes, out;
    double sampleRate = 0;
    bool trace = false;
};

std::optional<RenderOptions> renderOptions(const Arguments& args) {
    RenderOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--trace")
            options.trace = true;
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
    if (options.instrument.empty() || options.notes.empty() || options.out.empty()) return std::nullopt;
    return options;
}

} // namespace

int renderCommand(const Arguments& args) {
    const auto options = renderOptions(args);
    if (!options) return usageError;
    const auto script = readScript(options->notes);
    if (!script) {
        std::cerr << "tessaly-probe: cannot read the note script " << options->notes << "\n";
        return 1;
    }
    tessaly::Settings::registerDefaultSettings();
    const auto instrument = tessaly::Instrument::fromPath(options->instrument);
    if (!instrument) {
        std::cerr << "tessaly-probe: no instrument at " << options->instrument << "\n";
        return 1;
    }
    foundation::AlertSink::setPresenter([](const foundation::Alert& alert) {
        std::cout << "alert: " << alert.title << ": " << alert.message << "\n";
    });
    if (options->trace) audio::setCallTrace([](const std::string& call) { std::cout << call << "\n"; });
    if (options->sampleRate > 0) audio::AudioSettings::setSampleRate(options->sampleRate);
    const auto driver = std::make_shared<audio::OfflineDriver>();
    audio::EngineManager::engine().setDriver(driver);

    // The sample player reports each file it adds; the render waits until all are in.
    std::atomic<std::size_t> added{0};
    tessaly::SamplePlayer::shared()->setSampleAddedObserver([&](int note, const std::string& path) {
        if (options->trace) std::cout << "sample added: " << note << " " << path << "\n";
        added.fetch_add(1);
    });

    // The front's deferred load runs on a manual clock, stepped past its delay.
    auto clock = std::make_shared<foundation::ManualClock>(0.0);
    foundation::setClock(clock);
    tessaly::Sampler& sampler = tessaly::Sampler::shared();
    sampler.loadInstrument(instrument);
    clock->advance(0.2);
    foundation::DispatchQueue::main().runDue();
    if (!instrument->instrumentDataPath) {
        const std::size_t expected = playableSampleFiles(instrument->directory);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (added.load() < expected) {
            if (std::chrono::steady_clock::now() > limit) {
                std::cerr << "tessaly-probe: only " << added.load() << " of " << expected
                          << " samples loaded\n";
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::shared_ptr<TracingNode> tracingNode;
    if (options->trace && sampler.currentPlayer) {
        sampler.currentPlayer = std::make_shared<TracingPlayer>(sampler.currentPlayer);
        // The engine restarts on the wrapped node, so the node's own resources stay whole.
        tracingNode = std::make_shared<TracingNode>(audio::EngineManager::output());
        audio::EngineManager::stop();
        audio::EngineManager::setOutput(tracingNode);
        audio::EngineManager::start();
    }

    const double rate = audio::EngineManager::engine().format().sampleRate;
    std::vector<std::vector<float>> output(2);
    const auto renderUntil = [&](double seconds) {
        const auto frames = int64_t(std::llround(seconds * rate)) - int64_t(output[0].size());
        if (frames <= 0) return;
        auto block = driver->render(frames);
        for (int c = 0; c < 2; ++c)
            output[c].insert(output[c].end(), block[c].begin(), block[c].end());
        if (tracingNode) tracingNode->printRenders();
    };
    for (const ScriptLine& line : *script) {
        renderUntil(line.seconds);
        if (options->trace) std::cout << "at " << line.seconds << " s: ";
        if (line.on)
            sampler.playNote(line.note, line.velocity);
        else
            sampler.stopNote(line.note);
        if (options->trace && !sampler.currentPlayer) std::cout << "(no player)\n";
    }
    renderUntil((script->empty() ? 0.0 : script->back().seconds) + tailSeconds);

    sampler.stopEngine();
    audio::setCallTrace({});
    tessaly::SamplePlayer::shared()->setSampleAddedObserver(nullptr);
    foundation::Error error;
    if (!audio::WavWriter::write(options->out, output, rate, &error)) {
        std::cerr << "tessaly-probe: " << error.localizedDescription << "\n";
        return 1;
    }
    return 0;
}

int prepareExsCommand(const Arguments& args) {
    if (args.size() != 1) return usageError;
    const auto instrument = tessaly::Instrument::fromPath(args[0]);
    if (!instrument || instrument->type != tessaly::InstrumentType::exs24) {
        std::cerr << "tessaly-probe: no exs instrument at " << args[0] << "\n";
        return 1;
    }
    const std::string documents = tessaly::FileUtils::documentsDirectory();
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
