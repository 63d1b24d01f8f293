/*
 * Defines the table that maps each tessaly-probe command name to its synopsis and handler, along
 * with the small query commands it lists. A handler gets the arguments that follow the command
 * name and returns the exit status. The query commands here print plain lines or indented JSON and
 * return 2 for wrong arguments. The table is a function-local static, built on the first call and
 * shared afterwards.
 */
#include "ProbeCommands.h"
#include "EngineRenderCommand.h"
#include "ImportCommand.h"
#include "KeyboardCommand.h"
#include "SoundCommands.h"
#include "TakeCommands.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "Sound/GeneralMIDIProgramNames.h"
#include "Sound/Instrument.h"
#include "Sound/InstrumentLibrary.h"
#include "Sound/SampleFiles.h"
#include "midi/MIDIService.h"

namespace {

// Fields keep the order in which they are listed.
using Json = nlohmann::ordered_json;
using Arguments = std::vector<std::string>;

constexpr int usageError = 2;

void print(const Json& json) {
    // Uses a two-space indent, keeps non-ASCII text as is, and replaces invalid UTF-8 instead of
    // throwing.
    std::cout << json.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

Json optionalText(const std::optional<std::string>& text) {
    // An absent value becomes JSON null rather than a missing field.
    return text ? Json(*text) : Json(nullptr);
}

int noteNumbers(const Arguments& args) {
    if (args.empty()) return usageError;
    for (const auto& name : args) {
        auto note = tessaly::noteNumber(name);
        // Prints one line per argument, in order. A name that is not a note prints "none", and the
        // status stays 0.
        std::cout << (note ? std::to_string(*note) : "none") << '\n';
    }
    return 0;
}

int audioFileList(const Arguments& args) {
    // Accepts either FOLDER alone or FOLDER followed by exactly --sorted; whether the flag is
    // present is what audioFiles gets as its second argument.
    if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--sorted")) return usageError;
    for (const auto& path : tessaly::audioFiles(args[0], args.size() == 2))
        std::cout << path << '\n';
    return 0;
}

int instrument(const Arguments& args) {
    if (args.size() != 1) return usageError;
    auto found = tessaly::Instrument::fromPath(args[0]);
    // A path that is no instrument is an answer, not an error: it prints "none" with status 0.
    if (!found) {
        std::cout << "none\n";
        return 0;
    }
    print(Json{
        {"title", found->title},
        {"type", tessaly::toString(found->type)},
        {"range", {{"low", found->range.low}, {"high", found->range.high}}},
        {"whiteKeyCount", found->whiteKeyCount},
        {"directory", found->directory},
        {"instrumentDataPath", optionalText(found->instrumentDataPath)},
        {"preset", found->preset},
        {"details", found->details},
        {"imageURL", optionalText(found->imageURL)},
        {"sustainHighNotes", found->sustainHighNotes},
    });
    return 0;
}

int library(const Arguments& args) {
    if (!args.empty()) return usageError;
    Json list = Json::array();
    for (const auto& found : tessaly::availableInstruments())
        list.push_back(
            {{"title", found->title}, {"path", found->instrumentDataPath.value_or(found->directory)}});
    print(list);
    return 0;
}

int gmNames(const Arguments& args) {
    if (!args.empty()) return usageError;
    for (const auto& name : tessaly::generalMIDIProgramNames())
        std::cout << name << '\n';
    return 0;
}

int midiInputs(const Arguments& args) {
    if (!args.empty()) return usageError;
    // A new service is made for each call, and its input names are printed one per line.
    for (const auto& name : midi::MIDIService::create()->inputNames())
        std::cout << name << '\n';
    return 0;
}

} // namespace

const std::vector<ProbeCommand>& probeCommands() {
    // Initialised once, on first use; the language makes this thread-safe for function-local
    // statics.
    static const std::vector<ProbeCommand> commands = {
        {"note-number", "NAME...", noteNumbers},
        {"audio-files", "FOLDER [--sorted]", audioFileList},
        {"instrument", "PATH", instrument},
        {"library", "", library},
        {"gm-names", "", gmNames},
        {"defaults", "", defaultsCommand},
        {"midi-inputs", "", midiInputs},
        {"import", "PATH...", importCommand},
        {"render",
         "--instrument PATH --notes SCRIPT --out FILE.wav [--sample-rate R] [--trace] [--no-limiter]",
         renderCommand},
        {"engine-render",
         "--sample FILE.wav [--root NOTE] [--set NAME=VALUE]... --notes SCRIPT --out FILE.wav [--sample-rate "
         "R] [--block N]",
         engineRenderCommand},
        {"prepare-exs", "PATH", prepareExsCommand},
        {"take-save", "--events SCRIPT --out NAME", takeSaveCommand},
        {"take-load", "FILE", takeLoadCommand},
        {"take-play", "FILE --instrument PATH --out FILE.wav", takePlayCommand},
        {"keyboard",
         "--size WxH [--scale S] [--rows N] [--white-keys N] [--instrument PATH] [--labels TYPE] --touches "
         "SCRIPT [--snapshot FILE.png]",
         keyboardCommand},
    };
    return commands;
}
