#pragma once

#include "Keyboard/DraggingDisplayLinkHandler.h"
#include "Keyboard/KeyView.h"
#include "Keyboard/KeyboardSound.h"
#include "Keyboard/MainView.h"
#include "Keyboard/SustainPedalView.h"
#include "Sound/Instrument.h"
#include "Sound/Sampler/Sampler.h"
#include "Sound/Settings.h"
#include "Support/SystemUtils.h"
#include "foundation/DispatchQueue.h"
#include "foundation/UserDefaults.h"
#include "tests/Keyboard/KeyboardTestSupport.h"
#include "tests/TestSupport/TemporaryDirectory.h"
#include "ui/DisplayLink.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tessaly {

// Writes down every note and instrument load the keyboard sends; optionally passes the notes on to
// the sampler front as well.
class RecordingSound : public KeyboardSound {
public:
    explicit RecordingSound(bool forwardNotes = false) : forwardNotes_(forwardNotes) {}

    void playNote(int note, double velocity) override {
        std::ostringstream text;
        text << "play " << note << " " << velocity;
        calls.push_back(text.str());
        if (forwardNotes_) KeyboardSound::playNote(note, velocity);
    }
    void stopNote(int note) override {
        calls.push_back("stop " + std::to_string(note));
        if (forwardNotes_) KeyboardSound::stopNote(note);
    }
    void loadInstrument(std::shared_ptr<Instrument> instrument, Sampler::LoadCompletion loaded) override {
        loads.push_back(instrument->title);
        completions.push_back(std::move(loaded));
    }
    bool holdsInstrument(const Instrument& instrument) const override {
        return std::find(held.begin(), held.end(), instrument.title) != held.end();
    }
    // The calls so far, then forgets them.
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
    std::vector<std::string> loads;
    // How each load is to be answered, in order; and the titles the sound plays already.
    std::vector<Sampler::LoadCompletion> completions;
    std::vector<std::string> held;

private:
    bool forwardNotes_;
};

// A private home, the settings of a test keyboard and a recording sound, on the toolkit's manual
// clock. The test instrument spans C2 to C6 (29 white keys); its main view is 700 points wide and
// shows 7 white keys, so a white key is 100 points wide and a row 2900 points.
class KeyboardFixture : public KeyboardTest {
protected:
    void SetUp() override {
        KeyboardTest::SetUp();
        home.emplace("TESSALY_HOME", root / "home");
        resetDocumentsPath();
        foundation::UserDefaults::resetStandard();
        Settings::reset();
        Settings::registerDefaultSettings();
        Settings::setNumberOfRows(1);
        Settings::setWhiteKeysOnScreen(7);
        foundation::DispatchQueue::main().removeAllPending();
        sound = std::make_shared<RecordingSound>();
        KeyboardSound::setCurrent(sound);
    }
    void TearDown() override {
        if (mainView) mainView->removeFromSuperview();
        mainView.reset();
        MainView::resetShared();
        SustainPedalView::resetShared();
        KeyboardSound::setCurrent(nullptr);
        KeyView::resetClassValues();
        DraggingDisplayLinkHandler::reset();
        ui::DisplayLink::removeAll();
        foundation::DispatchQueue::main().removeAllPending();
        Sampler::resetShared();
        Settings::reset();
        foundation::UserDefaults::resetStandard();
        resetDocumentsPath();
        KeyboardTest::TearDown();
    }

    // An instrument folder with a descriptor and one (empty) sample file.
    std::shared_ptr<Instrument> makeInstrument(const std::string& folder, int low = 36, int high = 84,
                                               const std::string& title = "Test Keys") {
        root.write(folder + "/60.wav");
        root.write(folder + "/instrument.json", "{\"title\": \"" + title +
                                                    "\", \"range\": {\"from\": " + std::to_string(low) +
                                                    ", \"to\": " + std::to_string(high) + "}}");
        return Instrument::fromPath(root / folder);
    }

    // The main view at the window's top left (window and view coordinates agree), one 200-point row
    // high per row plus the spacing.
    void makeKeyboard(int rows = 1, double width = 700, std::shared_ptr<Instrument> instrument = nullptr) {
        Settings::setNumberOfRows(rows);
        if (!instrument) instrument = makeInstrument("Test Keys");
        mainView = MainView::make(instrument, {0, 0, width, 200.0 * rows + 3 * (rows - 1)});
        window->addSubview(mainView);
        window->layoutIfNeeded();
    }

    // Moves the clock on, runs what fell due on the main queue and steps the animations.
    void step(double seconds) {
        clock->advance(seconds);
        foundation::DispatchQueue::main().runDue();
        ui::Animator::shared().step(clock->now());
    }
    // Lets every pending deferred step run.
    void settle() { step(1.0); }

    void down(int finger, ui::Point p) { touches({{finger, ui::TouchPhase::began, p}}); }
    void move(int finger, ui::Point p) { touches({{finger, ui::TouchPhase::moved, p}}); }
    void up(int finger, ui::Point p) { touches({{finger, ui::TouchPhase::ended, p}}); }
    // A straight drag in equal steps, `interval` seconds apart.
    void drag(int finger, ui::Point from, ui::Point to, int steps, double interval) {
        for (int i = 1; i <= steps; ++i) {
            step(interval);
            move(finger, from + (to - from) * (double(i) / steps));
        }
    }

    double rowX(int row) const { return mainView->keyboardViews[std::size_t(row)]->frame().origin.x; }
    std::optional<double> storedOffset(int row) const {
        return storedOffsetOf(*mainView->keyboardViews[std::size_t(row)]);
    }
    static std::optional<double> storedOffsetOf(const KeyboardView& row) {
        if (!foundation::UserDefaults::standard().objectForKey(row.offsetDefaultsKey())) return std::nullopt;
        return foundation::UserDefaults::standard().doubleForKey(row.offsetDefaultsKey());
    }

    TemporaryDirectory root;
    std::optional<ScopedEnvironment> home;
    std::shared_ptr<RecordingSound> sound;
    std::shared_ptr<MainView> mainView;
};

} // namespace tessaly
