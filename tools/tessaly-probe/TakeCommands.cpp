/*
 * Implements the take-save, take-load and take-play probe commands around the shared sampler and
 * the current recording. take-save puts a manual clock in place and sets the script's time on it
 * before each note, so the capture hook stamps the take's events with script seconds; it then
 * detaches the take and saves it. take-load prints a loaded take through eventText. take-play
 * drives a loaded take's playback from the main queue's deadlines on the offline sound's manual
 * clock. It renders sound up to each deadline before that step runs, and prints notifications and
 * sampler hook calls with times relative to the start.
 */
#include "TakeCommands.h"
#include "OfflineSound.h"

#include "Recording/Takes/Recording.h"
#include "Recording/Takes/RecordingCapture.h"
#include "Sound/Sampler/Sampler.h"
#include "Sound/Settings.h"
#include "foundation/AlertSink.h"
#include "foundation/DispatchQueue.h"
#include "foundation/NotificationCenter.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>

namespace {

using Arguments = std::vector<std::string>;
// Returned for bad arguments; the probe's main prints the usage whenever a command returns 2.
constexpr int usageError = 2;

// take-play renders at most this much sound (the take and its release tail); the events of a
// longer take are still played and listed to the end.
constexpr double maximumPlaySeconds = 300;
// Sound is rendered at most this much at a time, however far apart the events are.
constexpr double renderBlockSeconds = 1;

// "--name value" pairs after `positional` leading arguments; none when anything else is there.
std::optional<std::map<std::string, std::string>> options(const Arguments& args, std::size_t positional,
                                                          const std::vector<std::string>& names) {
    // Fewer arguments than the positional ones cannot match. With positional 1 and {"take.mid",
    // "--instrument", "a", "--out", "b"}, the pairs start at index 1 and give {--instrument: a,
    // --out: b}.
    if (args.size() < positional) return std::nullopt;
    std::map<std::string, std::string> values;
    for (std::size_t i = positional; i < args.size(); i += 2) {
        // A name with no value after it, or a name not in names, rejects the whole list.
        if (i + 1 >= args.size() || std::find(names.begin(), names.end(), args[i]) == names.end())
            return std::nullopt;
        values[args[i]] = args[i + 1];
    }
    // Every name is required exactly once: a repeated name overwrites its value and leaves the
    // count short, and so does a missing one, so either gives nullopt.
    if (values.size() != names.size()) return std::nullopt;
    return values;
}

// Formats one event as a take-load line: the kind, the timestamp with six decimals, then the note,
// and the velocity for noteOn; snprintf cuts off any text past the 96-byte buffer.
std::string eventText(const tessaly::RecordingEvent& event) {
    char text[96];
    switch (event.kind) {
    case tessaly::RecordingEvent::Kind::noteOn:
        std::snprintf(text, sizeof text, "noteOn %.6f %d %.6f", event.timestamp, event.note, event.velocity);
        break;
    case tessaly::RecordingEvent::Kind::noteOff:
        std::snprintf(text, sizeof text, "noteOff %.6f %d", event.timestamp, event.note);
        break;
    // Every kind other than noteOn and noteOff prints as pedal, with its timestamp only.
    default:
        std::snprintf(text, sizeof text, "pedal %.6f", event.timestamp);
        break;
    }
    return text;
}

// Prints nothing itself: it installs a presenter, so every alert raised afterwards goes to
// standard output as an "alert: " line.
void printAlerts() {
    foundation::AlertSink::setPresenter(
        [](const foundation::Alert& alert) { std::cout << "alert: " << alert.message << "\n"; });
}

} // namespace

int takeSaveCommand(const Arguments& args) {
    const auto values = options(args, 0, {"--events", "--out"});
    if (!values) return usageError;
    const auto script = readNoteScript(values->at("--events"));
    if (!script) {
        std::cerr << "tessaly-probe: cannot read the note script " << values->at("--events") << "\n";
        return 1;
    }
    printAlerts();
    tessaly::Settings::registerDefaultSettings();
    // A manual clock at 0 replaces the clock before any note plays, so each capture sees the
    // script's seconds set in the loop below.
    auto clock = std::make_shared<foundation::ManualClock>(0.0);
    foundation::setClock(clock);
    tessaly::Sampler& sampler = tessaly::Sampler::shared();
    // Hooks the sampler so the notes it plays go into Recording::current; the take is created only
    // after this, and notes go nowhere while current is null.
    tessaly::captureNotesIntoCurrentRecording(sampler);

    tessaly::Recording::current = tessaly::Recording::create();
    for (const NoteScriptLine& line : *script) {
        // The clock moves to the line's time before the note plays, so lines with the same seconds
        // share one timestamp.
        clock->set(line.seconds);
        if (line.on)
            sampler.playNote(line.note, line.velocity);
        else
            sampler.stopNote(line.note);
    }
    const auto take = tessaly::Recording::current;
    // Clearing current detaches the take, so no later note can change it before it is named and
    // saved.
    tessaly::Recording::current = nullptr;
    take->setName(values->at("--out"));
    // A failed save exits 1 without printing a path.
    if (!take->save()) return 1;
    std::cout << take->url << "\n";
    return 0;
}

int takeLoadCommand(const Arguments& args) {
    // Exactly one argument, the file; anything else is a usage error.
    if (args.size() != 1) return usageError;
    const auto take = tessaly::Recording::load(args[0]);
    std::printf("name %s\nduration %.6f\n", take->name().c_str(), take->duration());
    for (const auto& event : take->events)
        std::cout << eventText(event) << "\n";
    return 0;
}

int takePlayCommand(const Arguments& args) {
    const auto values = options(args, 1, {"--instrument", "--out"});
    if (!values) return usageError;
    printAlerts();
    const auto take = tessaly::Recording::load(args[0]);
    // The instrument loads before any hook or observer is installed, so a load failure exits 1
    // with nothing to undo.
    const auto sound = OfflineSound::load(values->at("--instrument"), 0);
    if (!sound) return 1;

    foundation::ManualClock& clock = sound->clock();
    // Every printed time is relative to this: at() subtracts it from the clock, so a step 2 s
    // after the start prints "at 2.000000: ".
    const double start = clock.now();
    const auto at = [&] {
        char text[32];
        std::snprintf(text, sizeof text, "at %.6f: ", clock.now() - start);
        return std::string(text);
    };
    auto& center = foundation::NotificationCenter::defaultCenter();
    std::vector<foundation::NotificationCenter::ObserverToken> tokens;
    for (const char* name :
         {tessaly::recordingStartedPlaying, tessaly::recordingDidPlayToEnd, tessaly::recordingStoppedPlaying})
        tokens.push_back(
            center.addObserver(name, take.get(), [&](const foundation::Notification& notification) {
                std::cout << at() << notification.name << "\n";
            }));

    tessaly::Sampler& sampler = tessaly::Sampler::shared();
    // The hooks capture locals by reference, which is why they are reset before returning.
    sampler.hooks.recordNoteOn = [&](int note, double velocity) {
        std::printf("%splayNote %d %.6f\n", at().c_str(), note, velocity);
    };
    sampler.hooks.recordNoteOff = [&](int note) { std::printf("%sstopNote %d\n", at().c_str(), note); };

    // The sound up to `seconds` from the start, a block at a time, and none past the most
    // take-play renders: the line that says so comes where the sound ends.
    double rendered = 0;
    bool soundEnded = false;
    const auto renderUntil = [&](double seconds) {
        // Renders in steps of at most renderBlockSeconds, up to the smaller of seconds and the
        // cap: from 0 to 2.5 s it renders to 1, then 2, then 2.5.
        for (const double until = std::min(seconds, maximumPlaySeconds); rendered < until;) {
            rendered = std::min(rendered + renderBlockSeconds, until);
            sound->renderUntil(rendered);
        }
        // Past the cap the sound stops growing, and the notice prints once however many later
        // calls ask for more.
        if (seconds > maximumPlaySeconds && !soundEnded) {
            soundEnded = true;
            std::printf("at %.6f: sound ends, take-play renders at most %g s\n", maximumPlaySeconds,
                        maximumPlaySeconds);
        }
    };

    // Each step of the playback runs when the clock reaches it, after the sound up to then.
    foundation::MainQueue& main = foundation::DispatchQueue::main();
    take->startPlayback();
    while (take->isPlaying) {
        // Deadlines are absolute clock times; the loop stops when no work is pending, even if
        // playback has not ended.
        const auto next = main.nextDeadline();
        if (!next) break;
        // The sound up to the step is rendered first, so the step's effects start after the sound
        // that comes before them.
        renderUntil(*next - start);
        // The clock never moves backwards, even when a deadline has already passed.
        clock.set(std::max(*next, clock.now()));
        main.runDue();
    }
    // After the last step the release tail is rendered; it can run past the cap and print the
    // notice.
    renderUntil(clock.now() - start + releaseTailSeconds);
    for (const auto token : tokens)
        center.removeObserver(token);
    // Clears the hooks on the shared sampler, which outlives this function.
    sampler.hooks = {};
    // The exit status follows whether the WAV file is written.
    return sound->finish(values->at("--out")) ? 0 : 1;
}
