/*
 * Sets up and tears down process-wide engine state around one test. The constructor resets the
 * engine, settings and session, then attaches the offline driver and the test's alert presenter.
 * The destructor resets the sampler and unloads the three shared players, then clears the
 * presenter and the engine.
 */
#include "OfflineEngine.h"

#include "Players/EXS24Player.h"
#include "Players/SamplePlayer.h"
#include "Players/SoundFontPlayer.h"
#include "Sound/Sampler/Sampler.h"
#include "audio/io/AudioSession.h"
#include "audio/io/AudioSettings.h"
#include "audio/io/EngineManager.h"

OfflineEngine::OfflineEngine(std::function<void(const foundation::Alert&)> alert) {
    audio::EngineManager::reset();
    audio::AudioSettings::reset();
    audio::AudioSession::sharedInstance().reset();
    audio::EngineManager::engine().setDriver(driver);
    foundation::AlertSink::setPresenter(std::move(alert));
    tessaly::Sampler::resetShared();
}

OfflineEngine::~OfflineEngine() {
    tessaly::Sampler::resetShared();
    // The players outlive this object, so their loaded sound and transposition are cleared here
    // for the next test.
    for (const auto& player : players()) {
        player->unload();
        player->setTranspose(0.0);
    }
    foundation::AlertSink::setPresenter(nullptr);
    audio::EngineManager::reset();
}

std::vector<std::shared_ptr<tessaly::Player>> OfflineEngine::players() {
    return {tessaly::SamplePlayer::shared(), tessaly::SoundFontPlayer::shared(),
            tessaly::EXS24Player::shared()};
}
