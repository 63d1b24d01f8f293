/*
 * Replays a touch script against the main keyboard view in a headless window and prints what
 * reaches the sound front. The options are parsed and the script is read and time-sorted first,
 * and the settings and instrument are set up before any view exists. A manual clock, the shared
 * application, the printing sound and an observer of keyboard scroll notifications are installed
 * ahead of the view. runUntil then walks the clock to each script time, running due main-queue
 * work and animation steps, before that time's touches are delivered.
 */
#include "KeyboardCommand.h"

#include "Keyboard/KeyboardSound.h"
#include "Keyboard/MainView.h"
#include "Keyboard/PianoApplication.h"
#include "Sound/Instrument.h"
#include "Sound/Sampler/Sampler.h"
#include "Sound/Settings.h"
#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "ui/Animator.h"
#include "ui/HeadlessBackend.h"
#include "ui/MainLoop.h"
#include "ui/Window.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

namespace {

using Arguments = std::vector<std::string>;
constexpr int usageError = 2;
// The clock steps at most this far at a time, as frames of a 120 Hz display would.
constexpr double frameInterval = 1.0 / 120;
// Used when --instrument is absent; it goes to Instrument::fromPath unchanged.
const char* const defaultInstrument = "${bundle}/Instruments/Grand Piano";

struct Options {
    ui::Size size;
    double scale = 1;
    std::optional<long long> rows, whiteKeys;
    std::string instrument = defaultInstrument;
    std::optional<tessaly::KeyLabelType> labels;
    std::string touches, snapshot;
};

struct ScriptLine {
    double seconds = 0;
    std::optional<ui::TouchChange> change; // none: wait
};

const std::map<std::string, ui::TouchPhase> phaseWords = {{"began", ui::TouchPhase::began},
                                                          {"moved", ui::TouchPhase::moved},
                                                          {"ended", ui::TouchPhase::ended},
                                                          {"cancelled", ui::TouchPhase::cancelled}};

const std::map<std::string, tessaly::KeyLabelType> labelWords = {
    {"none", tessaly::KeyLabelType::none},
    {"plainSingle", tessaly::KeyLabelType::plainSingle},
    {"plainEach", tessaly::KeyLabelType::plainEach},
    {"colorEach", tessaly::KeyLabelType::colorEach}};

// Accepts a word from labelWords or a single digit. For example, "2" goes to keyLabelTypeFromRaw
// as 2 and its answer is returned as is, while "12" or any other word gives none.
std::optional<tessaly::KeyLabelType> labelType(const std::string& word) {
    if (auto it = labelWords.find(word); it != labelWords.end()) return it->second;
    if (word.size() == 1 && std::isdigit(static_cast<unsigned char>(word[0])))
        return tessaly::keyLabelTypeFromRaw(word[0] - '0');
    return std::nullopt;
}

// Every option takes exactly one value, so the arguments are read as name-value pairs. A name with
// no value, an unknown name or a bad value makes the whole parse fail.
std::optional<Options> parseOptions(const Arguments& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i + 1 >= args.size()) return std::nullopt;
        const std::string& name = args[i];
        const std::string& value = args[++i];
        std::istringstream in(value);
        char separator = 0;
        long long number = 0;
        if (name == "--size") {
            // Expects W, the letter x, then H, as in "390x844"; "390,844" fails on the separator.
            if (!(in >> options.size.width >> separator >> options.size.height) || separator != 'x')
                return std::nullopt;
        } else if (name == "--scale") {
            if (!(in >> options.scale) || options.scale <= 0) return std::nullopt;
        } else if (name == "--rows" || name == "--white-keys") {
            // Any integer the stream reads is kept and later handed to Settings.
            if (!(in >> number)) return std::nullopt;
            (name == "--rows" ? options.rows : options.whiteKeys) = number;
        } else if (name == "--instrument") {
            options.instrument = value;
        } else if (name == "--labels") {
            if (!(options.labels = labelType(value))) return std::nullopt;
        } else if (name == "--touches") {
            options.touches = value;
        } else if (name == "--snapshot") {
            options.snapshot = value;
        } else {
            return std::nullopt;
        }
    }
    // Whatever order the options came in, the size must have a positive width and height, and a
    // touch script is required.
    if (options.size.width <= 0 || options.size.height <= 0 || options.touches.empty()) return std::nullopt;
    return options;
}

// Parses the touch script into time-sorted lines. The result is none when the file cannot be
// opened or a line that starts with a number is malformed.
std::optional<std::vector<ScriptLine>> readScript(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::vector<ScriptLine> lines;
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream words(text);
        ScriptLine line;
        std::string kind;
        // Any line whose first word is not a number, such as a blank line or a # comment, is
        // skipped.
        if (!(words >> line.seconds) || text.front() == '#') continue; // blank line or comment
        // A negative time, or a line with no kind word, rejects the whole script.
        if (!(words >> kind) || line.seconds < 0) return std::nullopt;
        if (kind != "wait") {
            auto phase = phaseWords.find(kind);
            ui::TouchChange change;
            // A finger, x and y must all follow a phase word. For example, "0.5 moved 1 120 300"
            // gives finger 1 at (120, 300).
            if (phase == phaseWords.end() ||
                !(words >> change.finger >> change.location.x >> change.location.y))
                return std::nullopt;
            change.phase = phase->second;
            line.change = change;
        }
        lines.push_back(line);
    }
    std::stable_sort(lines.begin(), lines.end(), [](auto& a, auto& b) { return a.seconds < b.seconds; });
    return lines;
}

std::string timeText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// Prints every note call with its time and hands it on to the sampler front; loads are printed only,
// for the probe plays no sound.
class PrintingSound : public tessaly::KeyboardSound {
public:
    // Prints with the current clock time, then forwards to the base class so that the note still
    // reaches the front.
    void playNote(int note, double velocity) override {
        std::cout << timeText(foundation::now()) << " playNote " << note << " " << velocity << "\n";
        KeyboardSound::playNote(note, velocity);
    }
    void stopNote(int note) override {
        std::cout << timeText(foundation::now()) << " stopNote " << note << "\n";
        KeyboardSound::stopNote(note);
    }
    void loadInstrument(std::shared_ptr<tessaly::Instrument> instrument,
                        tessaly::Sampler::LoadCompletion) override {
        std::cout << timeText(foundation::now()) << " loadInstrument " << instrument->title << "\n";
    }
};

// Moves the clock to `until` in frame steps, stopping at every deadline of the main queue so that
// deferred steps run at their exact time, with the animations stepped on the way.
void runUntil(foundation::ManualClock& clock, double until) {
    // Always makes at least one pass, so work already due at `until` runs even when the clock is
    // already there. For example, going from 0 to 0.05 with a deadline at 0.02, the steps go to
    // 0.0083, 0.0167, then 0.02 instead of 0.025, then on to 0.05. A deadline already past keeps
    // the clock in place for that pass.
    do {
        double next = std::min(until, clock.now() + frameInterval);
        if (auto deadline = foundation::DispatchQueue::main().nextDeadline())
            next = std::min(next, std::max(*deadline, clock.now()));
        clock.set(next);
        foundation::DispatchQueue::main().runDue();
        ui::Animator::shared().step(clock.now());
    } while (clock.now() < until);
}

} // namespace

int keyboardCommand(const Arguments& args) {
    const auto options = parseOptions(args);
    if (!options) return usageError;
    const auto script = readScript(options->touches);
    if (!script) {
        std::cerr << "tessaly-probe: cannot read the touch script " << options->touches << "\n";
        return 1;
    }
    tessaly::Settings::registerDefaultSettings();
    if (options->rows) tessaly::Settings::setNumberOfRows(*options->rows);
    if (options->whiteKeys) tessaly::Settings::setWhiteKeysOnScreen(*options->whiteKeys);
    if (options->labels) tessaly::Settings::setKeyLabelType(*options->labels);
    const auto instrument = tessaly::Instrument::fromPath(options->instrument);
    if (!instrument) {
        std::cerr << "tessaly-probe: no instrument at " << options->instrument << "\n";
        return 1;
    }

    // The manual clock starts at 0 and becomes the global clock before any UI object exists, so
    // every time printed moves only as runUntil sets it.
    auto clock = std::make_shared<foundation::ManualClock>(0.0);
    foundation::setClock(clock);
    ui::Application::setShared(std::make_shared<tessaly::PianoApplication>());
    ui::HeadlessBackend backend(options->size, options->scale);
    auto window = std::make_shared<ui::Window>(ui::Rect({0, 0}, options->size));
    window->setBackgroundColor(ui::Color::black());
    window->makeKeyAndVisible();
    ui::MainLoop loop(backend, window);
    // Installed before the main view is built, so note calls made through the current keyboard
    // sound pass through PrintingSound.
    tessaly::KeyboardSound::setCurrent(std::make_shared<PrintingSound>());

    std::shared_ptr<tessaly::MainView> mainView;
    // Registered before the view is made. The handler reads each row's saved offset back from
    // UserDefaults under that row's key, and it captures locals by reference.
    const auto observer = foundation::NotificationCenter::defaultCenter().addObserver(
        tessaly::keyboardViewDidScrollNotification, nullptr, [&](const foundation::Notification& note) {
            const auto* row = static_cast<const tessaly::KeyboardView*>(note.object);
            const std::string key = row->offsetDefaultsKey();
            std::cout << timeText(clock->now()) << " offset " << key << " "
                      << foundation::UserDefaults::standard().doubleForKey(key) << "\n";
        });
    mainView = tessaly::MainView::make(instrument, window->bounds());
    window->addSubview(mainView);
    window->layoutIfNeeded();

    // Advances the clock to each distinct time, then delivers every change at exactly that time as
    // one event. For example, "1 began 0 10 20", "1 began 1 30 20" and "2 wait" give one
    // two-change event at 1 s and an empty event at 2 s.
    for (std::size_t i = 0; i < script->size();) {
        const double at = (*script)[i].seconds;
        runUntil(*clock, at);
        std::vector<ui::TouchChange> changes;
        for (; i < script->size() && (*script)[i].seconds == at; ++i)
            if ((*script)[i].change) changes.push_back(*(*script)[i].change);
        ui::Application::shared().deliverTouches(changes, clock->now());
    }
    for (const auto& row : mainView->keyboardViews)
        std::cout << "row " << row->row << " x " << row->frame().origin.x << "\n";

    int status = 0;
    if (!options->snapshot.empty()) {
        // The frame is drawn only when a snapshot is asked for, from the state left by the last
        // event.
        loop.drawFrame();
        if (!loop.canvas().writePng(options->snapshot)) {
            std::cerr << "tessaly-probe: cannot write " << options->snapshot << "\n";
            status = 1;
        }
    }
    // The observer is removed and the printing sound dropped before returning, since the handler
    // refers to this function's locals.
    foundation::NotificationCenter::defaultCenter().removeObserver(observer);
    tessaly::KeyboardSound::setCurrent(nullptr);
    return status;
}
