#pragma once

// A clean process state for tests of the players and the sampler front: a temporary home
// (Documents, settings), a manual clock, the engine on the offline driver and the alerts
// collected instead of shown.

#include "Players/Player.h"
#include "Sound/Sampler/Sampler.h"
#include "Sound/Settings.h"
#include "Support/SystemUtils.h"
#include "audio/io/AudioSession.h"
#include "audio/io/AudioSettings.h"
#include "audio/io/EngineManager.h"
#include "audio/io/OfflineDriver.h"
#include "foundation/AlertSink.h"
#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/UserDefaults.h"
#include "tests/TestSupport/Sampler/OfflineEngine.h"
#include "tests/TestSupport/TemporaryDirectory.h"
#include "tests/TestSupport/Wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class SoundTestEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        temporaryHome.emplace();
        home = temporaryHome->home();
        tessaly::resetDocumentsPath();
        foundation::UserDefaults::resetStandard();
        tessaly::Settings::reset();
        tessaly::Settings::registerDefaultSettings();
        clock = std::make_shared<foundation::ManualClock>(100.0);
        foundation::setClock(clock);
        foundation::DispatchQueue::main().removeAllPending();
        engine.emplace([this](const foundation::Alert& alert) { alerts.push_back(alert); });
        driver = engine->driver;
    }

    void TearDown() override {
        engine.reset();
        foundation::DispatchQueue::main().removeAllPending();
        foundation::setClock(nullptr);
        tessaly::resetDocumentsPath();
        temporaryHome.reset();
    }

    std::string documents() const { return home + "/Documents"; }

    // Steps the manual clock and runs what fell due on the main queue.
    void advance(double seconds) {
        clock->advance(seconds);
        foundation::DispatchQueue::main().runDue();
    }

    // Waits for work of the background and serial queues.
    template <typename Condition> static bool waitFor(Condition condition) {
        return tessaly::test::waitFor(condition);
    }

    std::optional<TemporaryHome> temporaryHome;
    std::string home;
    std::shared_ptr<foundation::ManualClock> clock;
    std::optional<OfflineEngine> engine;
    std::shared_ptr<audio::OfflineDriver> driver;
    std::vector<foundation::Alert> alerts;
};
