// tessaly-widget-host: stands in for the system's widget host. It loads the widget extension
// and shows its widget in a small borderless window, or answers one command:
//   --info                            the bundle's kind, name, description, families and intents
//   --layout FAMILY                   each intent button's intent, parameters and frame
//   --snapshot FAMILY FILE            the widget's snapshot entry as a PNG
//   --tap FAMILY X Y [--out FILE.wav] performs the intent of the key at X Y (points), the sound
//                                     also written to FILE.wav
//   [FAMILY]                          the window (systemMedium when not named)
// TESSALY_WIDGET_EXTENSION names another extension than the one built beside the host.
#include "HostWindow.h"

#include "audio/io/WavWriter.h"
#include "audio/player/EnginePlaybackSink.h"
#include "audio/player/PlaybackCapture.h"
#include "foundation/DispatchQueue.h"
#include "widgetkit/AppIntent.h"
#include "widgetkit/IntentRuntime.h"
#include "widgetkit/WidgetHost.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;
// Scale passed to writeSnapshot for the PNG.
constexpr double snapshotScale = 2;
// Room for the sound of one tap and then some.
constexpr double captureSeconds = 10;

// Returns 2, the status for bad arguments.
int usage() {
    std::cerr << "usage: tessaly-widget-host [FAMILY] | --info | --layout FAMILY | --snapshot FAMILY FILE"
                 " | --tap FAMILY X Y [--out FILE.wav]\n";
    return 2;
}

// Prints the message with the tool's prefix and returns 1.
int failure(const std::string& message) {
    std::cerr << "tessaly-widget-host: " << message << "\n";
    return 1;
}

// Shortest %g form: 12.5 prints as "12.5" and 100 as "100".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string describe(const widgetkit::IntentParameterDescription& parameter) {
    return parameter.title + ": " + parameter.valueType;
}

// Empty for a name that widgetFamilyNamed does not know.
std::optional<widgetkit::WidgetFamily> family(const std::string& name) {
    return widgetkit::widgetFamilyNamed(name);
}

int info(widgetkit::WidgetHost& host, const Arguments&) {
    const auto& configuration = host.configuration();
    std::cout << "kind: " << configuration.kind() << "\n"
              << "name: " << configuration.displayName() << "\n"
              << "description: " << configuration.descriptionText() << "\n"
              << "families:";
    for (auto f : configuration.families())
        std::cout << " " << widgetkit::name(f);
    std::cout << "\n";
    // One line per intent type the extension carries, with each parameter as "(title: type)".
    for (const auto& intent : host.extension().intents) {
        std::cout << "intent: " << intent.title;
        for (const auto& parameter : intent.parameters)
            std::cout << " (" << describe(parameter) << ")";
        std::cout << "\n";
    }
    return 0;
}

std::shared_ptr<widgetkit::WidgetContainerView> present(widgetkit::WidgetHost& host,
                                                        const std::string& familyName, std::string& message) {
    // An unknown family name and a family the widget does not present both give the same message.
    auto f = family(familyName);
    auto container = f ? host.present(*f) : nullptr;
    if (!container) message = "the widget does not support the family " + familyName;
    return container;
}

int layout(widgetkit::WidgetHost& host, const Arguments& args) {
    std::string message;
    auto container = present(host, args.at(0), message);
    if (!container) return failure(message);
    // One line per intent button: its title, each parameter and value, then the frame's x, y,
    // width and height in points.
    for (const auto& button : widgetkit::WidgetHost::intentButtons(*container)) {
        std::cout << button.intent->title();
        for (const auto& [parameter, value] : button.intent->parameterValues())
            std::cout << ", " << parameter.title << " " << value;
        const ui::Rect& r = button.frame;
        std::cout << ": " << number(r.minX()) << " " << number(r.minY()) << " " << number(r.width()) << " "
                  << number(r.height()) << "\n";
    }
    return 0;
}

int snapshot(widgetkit::WidgetHost& host, const Arguments& args) {
    auto f = family(args.at(0));
    // Uses the snapshot presentation rather than the live one.
    auto container = f ? host.presentSnapshot(*f) : nullptr;
    if (!container) return failure("the widget does not support the family " + args.at(0));
    std::string message;
    if (!widgetkit::WidgetHost::writeSnapshot(*container, args.at(1), snapshotScale, &message))
        return failure(message);
    return 0;
}

int tap(widgetkit::WidgetHost& host, const Arguments& args) {
    std::string message;
    auto container = present(host, args.at(0), message);
    if (!container) return failure(message);
    // atof gives 0 for text that is not a number, so such a coordinate means the edge at 0.
    const ui::Point point{std::atof(args.at(1).c_str()), std::atof(args.at(2).c_str())};
    auto intent = widgetkit::WidgetHost::intentAt(*container, point);
    // The key is looked up before the remaining arguments are checked.
    if (!intent) return failure("no button at " + args.at(1) + " " + args.at(2));
    std::string out;
    // main lets 3 to 5 arguments through; only 3, or 5 with --out fourth, pass here, so 4
    // arguments or any other flag end in usage.
    if (args.size() == 5 && args.at(3) == "--out")
        out = args.at(4);
    else if (args.size() != 3)
        return usage();

    // The capture, at the engine's sample rate and captureSeconds long, is attached to the sink,
    // and the sink is made shared before the intent runs, so the tap's sound is both played and
    // captured.
    auto sink = audio::EnginePlaybackSink::withSoundDevice();
    auto capture =
        std::make_shared<audio::PlaybackCapture>(sink->engine().format().sampleRate, captureSeconds);
    sink->setCapture(capture);
    audio::PlaybackSink::setShared(sink);

    bool done = false;
    std::optional<foundation::Error> error;
    host.perform(intent, [&](const std::optional<foundation::Error>& result) {
        error = result;
        done = true;
    });
    // The main queue runs until the perform callback reports, with or without an error.
    foundation::DispatchQueue::main().runUntil([&] { return done; });
    // The shared sink is cleared as soon as the intent has finished.
    audio::PlaybackSink::setShared(nullptr);
    // A failed intent exits 1 without a message of its own.
    if (error) return 1;
    foundation::Error writeError;
    // The WAV file is written only when --out was given.
    if (!out.empty() &&
        !audio::WavWriter::write(out, capture->channels(), capture->sampleRate(), &writeError))
        return failure(writeError.localizedDescription);
    return 0;
}

int window(widgetkit::WidgetHost& host, const Arguments& args) {
    // With no argument, the window shows systemMedium.
    auto f = family(args.empty() ? "systemMedium" : args.at(0));
    if (!f) return failure("unknown family " + args.at(0));
    std::string message;
    auto hostWindow = HostWindow::open(host, *f, &message);
    if (!hostWindow) return failure(message);
    hostWindow->run();
    return 0;
}

// One flag command: its name and the inclusive range of arguments it takes after the flag.
struct Command {
    const char* name;
    size_t minimumArguments;
    size_t maximumArguments;
    std::function<int(widgetkit::WidgetHost&, const Arguments&)> run;
};

const std::vector<Command> commands = {
    {"--info", 0, 0, info},
    {"--layout", 1, 1, layout},
    {"--snapshot", 2, 2, snapshot},
    {"--tap", 3, 5, tap},
};

} // namespace

int main(int argc, char** argv) {
    Arguments args(argv + 1, argv + argc);
    const Command* command = nullptr;
    // Only the first argument is matched against the flags; without a match, that argument is
    // taken as a family name.
    if (!args.empty())
        for (const auto& c : commands)
            if (args.front() == c.name) command = &c;
    if (command) args.erase(args.begin());
    // Without a flag, at most one argument is allowed: the family.
    if (command ? args.size() < command->minimumArguments || args.size() > command->maximumArguments
                : args.size() > 1)
        return usage();

    std::string message;
    // The extension loads before any command runs, so every command, --info too, fails with its
    // message when it does not load.
    auto host = widgetkit::WidgetHost::load(widgetkit::WidgetHost::defaultExtensionPath(), &message);
    if (!host) return failure(message);
    return command ? command->run(*host, args) : window(*host, args);
}
