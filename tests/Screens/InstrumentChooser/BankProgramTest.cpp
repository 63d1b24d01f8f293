// The bank button really changes what a sound bank plays: the keyboard's sf2 holds two programs
// whose sine sounds an octave apart, and the note rendered by the sampler front follows the program
// picked in the popup.
#include "tests/Screens/InstrumentChooser/ChooserFixture.h"

#include "Screens/MenuButton.h"
#include "audio/io/EngineManager.h"
#include "tests/TestSupport/PitchMeasure.h"
#include "tests/TestSupport/Sampler/OfflineEngine.h"
#include "tests/TestSupport/SoundBankFixture.h"

#include <span>

namespace tessaly {
namespace {

class BankProgramTest : public ChooserFixture {
protected:
    void SetUp() override {
        ChooserFixture::SetUp();
        engine.emplace([this](const foundation::Alert& alert) { alerts.push_back(alert); });
        KeyboardSound::setCurrent(nullptr); // the sampler front itself
    }
    void TearDown() override {
        engine.reset();
        ChooserFixture::TearDown();
    }
    // The pitch the keyboard's instrument plays for A4.
    double pitchOfA4() {
        Sampler::shared().playNote(69, 0.9);
        const auto out = engine->driver->render(22050);
        Sampler::shared().stopNote(69);
        return pitch_measure::frequency(std::span(out[0]).subspan(4410),
                                        audio::EngineManager::engine().format().sampleRate);
    }

    std::optional<OfflineEngine> engine;
    std::vector<foundation::Alert> alerts;
};

TEST_F(BankProgramTest, TheProgramPickedInThePopupIsTheOneThatPlays) {
    root.mkdir("home/Documents/Bank");
    const std::string bank = documents() + "/Bank/Bank.sf2";
    // Program 0 plays the sine at its pitch; program 4 (Electric Piano 1) an octave higher.
    sound_bank_fixture::writeSf2(bank, {{0, 69}, {4, 57}});
    playInstrument(bank);
    frames(0.4);
    ASSERT_EQ(Sampler::shared().currentInstrument()->title, "Bank");
    EXPECT_NEAR(pitch_measure::cents(pitchOfA4(), 440), 0, 5);

    openPage();
    tap(middleOf(*tileOf("Bank")->selectBankButton()));
    frames(0.4);
    std::shared_ptr<SelectionPopupView> popup;
    for (auto& view : window->subviews())
        if (auto found = std::dynamic_pointer_cast<SelectionPopupView>(view)) popup = found;
    ASSERT_TRUE(popup);
    tap(middleOf(*popup->optionButtons()[4]));
    frames(0.5);

    EXPECT_EQ(foundation::UserDefaults::standard().integerForKey("preset for instrument Bank"), 4);
    EXPECT_EQ(Sampler::shared().currentInstrument()->preset, 4);
    EXPECT_NEAR(pitch_measure::cents(pitchOfA4(), 880), 0, 5);
    EXPECT_TRUE(alerts.empty());

    // Read afresh (the next start), the bank keeps its program.
    EXPECT_EQ(Instrument::fromPath(bank)->preset, 4);
}

} // namespace
} // namespace tessaly
