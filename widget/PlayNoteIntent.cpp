/*
 * Runs the play-note intent. perform picks a random identifier, has the main actor play, sleeps,
 * then has the main actor stop that identifier. play and stop share the static players map. play
 * sets up the audio session only when the map is empty, and stop deactivates it only once the map
 * is empty again, so overlapping performances share one active session.
 */
#include "widget/PlayNoteIntent.h"

#include "audio/io/AudioSession.h"
#include "audio/player/AudioError.h"
#include "audio/player/AudioPlayer.h"
#include "foundation/Bundle.h"
#include "widgetkit/IntentRuntime.h"

#include <iostream>
#include <random>

namespace tessaly {

namespace {

constexpr int defaultNote = 69;
constexpr double soundingSeconds = 0.5;
constexpr double afterStopSeconds = 0.05;

// The extension writes its diagnostic lines to standard output; the application composes them
// and drops them.
void writeLine(const std::string& line) {
#ifdef TESSALY_PLAY_NOTE_INTENT_IN_APP
    (void)line;
#else
    std::cout << line << std::endl;
#endif
}

std::int64_t randomIdentifier() {
    std::random_device source;
    // Two draws fill the high and low 32 bits; the cast keeps those bits and may give a negative
    // key, which the map accepts.
    return static_cast<std::int64_t>((std::uint64_t(source()) << 32) | source());
}

std::string describe(const audio::AudioSession& session) {
    return std::string("category playback, mode default, options ") +
           (session.categoryOptions() & audio::AudioSession::mixWithOthers ? "mixWithOthers" : "none") +
           (session.isActive() ? ", active" : ", inactive");
}

// Playback with mixing; a failure is reported to the performance, never ends the process.
std::optional<foundation::Error> setUpAudioSession() {
    auto& session = audio::AudioSession::sharedInstance();
    foundation::Error error;
    // The || stops at the first failure, so error holds the failing call's message, and the
    // session is not activated if setting the category fails.
    if (!session.setCategory(audio::AudioSession::Category::playback, audio::AudioSession::Mode::defaultMode,
                             audio::AudioSession::mixWithOthers, &error) ||
        !session.setActive(true, &error)) {
        writeLine("Unable to setup audio session: " + error.localizedDescription);
        return error;
    }
    writeLine("AudioSession: " + describe(session));
    return std::nullopt;
}

} // namespace

PlayNoteIntent::PlayNoteIntent() : note_("Note", widgetkit::ParameterControlStyle::stepper) {
    note_.setValue(defaultNote);
}

#ifndef TESSALY_PLAY_NOTE_INTENT_IN_APP
// Delegates so the parameter's name and stepper style are set before the given note replaces the
// default.
PlayNoteIntent::PlayNoteIntent(int note) : PlayNoteIntent() {
    note_.setValue(note);
}
#endif

const std::string& PlayNoteIntent::staticTitle() {
    static const std::string title = "Play Note";
    return title;
}

widgetkit::AppIntentType PlayNoteIntent::type() {
    // The parameter description comes from a throwaway default intent, and the factory makes
    // default intents for the system to set.
    return {staticTitle(), {PlayNoteIntent().note_.description()}, [] {
                return std::make_shared<PlayNoteIntent>();
            }};
}

std::vector<std::pair<widgetkit::IntentParameterDescription, std::string>>
PlayNoteIntent::parameterValues() const {
    return {{note_.description(), std::to_string(note())}};
}

std::map<std::int64_t, std::shared_ptr<audio::AudioPlayer>>& PlayNoteIntent::players() {
    static std::map<std::int64_t, std::shared_ptr<audio::AudioPlayer>> players;
    return players;
}

std::optional<foundation::Error> PlayNoteIntent::perform(widgetkit::IntentTask& task) {
    const std::int64_t identifier = randomIdentifier();
    writeLine("Performing note intent " + std::to_string(note()));
    auto failure = task.onMainActor([&] { return play(identifier); });
    // The half-second sleep runs only after a successful play, so a failed play skips the wait.
    if (!failure) failure = task.sleep(soundingSeconds);
    // Whatever happened, the performance's player is stopped and forgotten, so the session ends
    // with the last player.
    auto stopFailure = task.onMainActor([&] { return stop(identifier); });
    if (failure) return failure;
    if (stopFailure) return stopFailure;
    return task.sleep(afterStopSeconds);
}

std::optional<foundation::Error> PlayNoteIntent::play(std::int64_t identifier) const {
    auto& sounding = players();
    // An empty map means nothing is sounding, so this performance must activate the session.
    if (sounding.empty())
        if (auto error = setUpAudioSession()) return error;
    auto path = foundation::Bundle::pathForResource(shortSamplePrefix + std::to_string(note()) + ".m4a", "");
    // A note without a bundled sample fails here, before any player is made or stored.
    if (!path) return audio::makeAudioError(audio::audioErrorFileNotFound);
    foundation::Error error;
    auto player = audio::AudioPlayer::make(*path, audio::fileTypeAppleM4A, &error);
    if (!player) return error;
    // Stored before starting, so a player that fails to start is still stopped and removed by
    // stop.
    sounding[identifier] = player;
    // An output that cannot be opened is a failure to set up audio, not a silent success.
    if (!player->play(&error)) return error;
    return std::nullopt;
}

std::optional<foundation::Error> PlayNoteIntent::stop(std::int64_t identifier) {
    auto& sounding = players();
    if (auto found = sounding.find(identifier); found != sounding.end()) {
        found->second->stop();
        sounding.erase(found);
    }
    // Another performance is still sounding, so the session stays active.
    if (!sounding.empty()) return std::nullopt;
    writeLine("Deactivating audio session from intent");
    foundation::Error error;
    if (!audio::AudioSession::sharedInstance().setActive(false, &error)) return error;
    return std::nullopt;
}

} // namespace tessaly
