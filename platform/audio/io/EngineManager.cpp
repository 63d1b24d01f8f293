/*
 * Owns the process's single AudioEngine as a function-local static. It is built on first use with
 * an SdlOutputDriver and the format AudioSettings describes, and every function here goes through
 * it.
 */
#include "audio/io/EngineManager.h"

#include "audio/io/AudioSession.h"
#include "audio/io/AudioSettings.h"
#include "audio/io/SdlOutputDriver.h"

namespace audio {

AudioEngine& EngineManager::engine() {
    static AudioEngine shared(std::make_shared<SdlOutputDriver>(), AudioSettings::format());
    return shared;
}

const std::shared_ptr<AudioNode>& EngineManager::output() {
    return engine().outputNode();
}

void EngineManager::setOutput(std::shared_ptr<AudioNode> node) {
    engine().setOutputNode(std::move(node));
}

bool EngineManager::start(foundation::Error* error) {
    // With playback while muted on, switches the session category to playback before starting,
    // keeping the current mode and options.
    if (AudioSettings::playbackWhileMuted()) {
        AudioSession& session = AudioSession::sharedInstance();
        session.setCategory(AudioSession::Category::playback, session.mode(), session.categoryOptions());
    }
    // Reapplies the current settings format right before starting. setFormat returns at once if
    // nothing changed.
    applySettings();
    return engine().start(error);
}

void EngineManager::stop() {
    engine().stop();
}

bool EngineManager::isRunning() {
    return engine().isRunning();
}

void EngineManager::applySettings() {
    engine().setFormat(AudioSettings::format());
}

void EngineManager::reset() {
    AudioEngine& shared = engine();
    // Stops first, so the node is released and the driver swapped while nothing renders. The
    // format is set last.
    shared.stop();
    shared.setOutputNode(nullptr);
    shared.setDriver(std::make_shared<SdlOutputDriver>());
    shared.setFormat(AudioSettings::format());
}

} // namespace audio
