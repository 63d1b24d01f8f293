#pragma once

#include "Players/SamplePlayer.h"
#include "Screens/Settings/SettingsSwitch.h"
#include "Screens/Settings/SettingsTextButton.h"
#include "Screens/Settings/SettingsView.h"
#include "tests/Screens/PanelFixture.h"
#include "tests/TestSupport/Sound/InstrumentFixtures.h"

#include "audio/io/AudioSession.h"
#include "audio/io/AudioSettings.h"
#include "audio/io/EngineManager.h"
#include "audio/io/OfflineDriver.h"
#include "foundation/NotificationCenter.h"
#include "tests/TestSupport/Wait.h"

namespace tessaly {

// The keyboard screen with the sound engine on the offline driver: the settings page's rows reach
// a real keyboard, a fake controller and the sampler front playing a folder of sine samples.
class SettingsFixture : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        audio::EngineManager::reset();
        audio::AudioSettings::reset();
        audio::AudioSession::sharedInstance().reset();
        driver = std::make_shared<audio::OfflineDriver>();
        audio::EngineManager::engine().setDriver(driver);
        Sampler::resetShared();
        makeScreenKeyboard();
        rebuilds = foundation::NotificationCenter::defaultCenter().addObserver(
            mainViewChangedNotification, nullptr,
            [this](const auto&) { controller->calls.push_back("rebuild"); });
    }
    void TearDown() override {
        foundation::NotificationCenter::defaultCenter().removeObserver(rebuilds);
        Sampler::resetShared();
        // The player lives for the process: the next test starts it without a node or transposition.
        SamplePlayer::shared()->unload();
        SamplePlayer::shared()->setTranspose(0.0);
        audio::EngineManager::reset();
        audio::AudioSettings::reset();
        PanelFixture::TearDown();
    }
    // Loads a folder of sine samples into the sampler front and starts the engine.
    void loadSines() {
        instrument_fixtures::writeSine(std::filesystem::path(root / "Sines") / "60.wav", 261.63, 2.0);
        auto instrument = instrument_fixtures::sampleFolderInstrument(root / "Sines");
        Sampler::shared().loadInstrument(instrument);
        frames(0.3);
        ASSERT_TRUE(test::waitFor([] { return audio::EngineManager::output() != nullptr; }));
        ASSERT_TRUE(audio::EngineManager::isRunning());
    }
    std::shared_ptr<SettingsView> showSettings() {
        auto page = MenuScreenView::show<SettingsView>();
        frames(0.6);
        return page;
    }
    static SettingsSwitch& switchRow(SettingsView& page, size_t i) {
        return dynamic_cast<SettingsSwitch&>(*page.rows()[i]);
    }
    static SettingsTextButton& textRow(SettingsView& page, size_t i) {
        return dynamic_cast<SettingsTextButton&>(*page.rows()[i]);
    }

    std::shared_ptr<audio::OfflineDriver> driver;
    foundation::NotificationCenter::ObserverToken rebuilds = 0;
};

} // namespace tessaly
