/*
 * Drives the shared Sampler through its note, load and engine lifecycle, checking what reaches the
 * player, the recording hooks, the audio engine and the alerts. Most note tests make FakePlayer
 * the currentPlayer to see the exact order of play, stop and unload calls. The load tests write a
 * generated sine sound bank and move the fixture's clock with advance(), since a load lands 0.2 s
 * after it is requested. enginePitch renders the engine's output through the test driver and
 * measures its pitch, so a loaded player can be checked in cents. The recording hooks installed in
 * SetUp append to recorded, which gives the note on and off order apart from any player.
 */
#include "Sound/Sampler/Sampler.h"

#include "Players/SoundFontPlayer.h"
#include "audio/units/SamplerUnit.h"
#include "tests/TestSupport/PitchMeasure.h"
#include "tests/TestSupport/Sampler/SoundTestEnvironment.h"
#include "tests/TestSupport/Sound/InstrumentFixtures.h"

using namespace tessaly;

namespace {

// Records what reaches it.
class FakePlayer final : public Player {
public:
    // Each play, stop and unload appends one entry such as "play 60". Velocity isn't recorded, so
    // tests compare the order of calls only.
    std::vector<std::string> calls;
    std::shared_ptr<Instrument> loaded;
    double transpose_ = 0;

    std::shared_ptr<Instrument> instrument() const override { return loaded; }
    // Keeps the instrument so instrument() reports it. It returns no audio node, so nothing is
    // attached to the engine for the fake.
    std::shared_ptr<audio::AudioNode> loadInstrument(std::shared_ptr<Instrument> instrument) override {
        loaded = std::move(instrument);
        return nullptr;
    }
    void play(int note, double velocity) override { calls.push_back("play " + std::to_string(note)); }
    void stop(int note) override { calls.push_back("stop " + std::to_string(note)); }
    void unload() override { calls.push_back("unload"); }
    double transpose() const override { return transpose_; }
    void setTranspose(double transpose) override { transpose_ = transpose; }
};

// Builds on SoundTestEnvironment, adding a fresh FakePlayer for each test and a log of what the
// Sampler hands to its recording hooks.
class SamplerTest : public SoundTestEnvironment {
protected:
    void SetUp() override {
        SoundTestEnvironment::SetUp();
        Sampler& sampler = Sampler::shared();
        // The hooks are set on the process-wide Sampler and capture this, so each SetUp must
        // install them again for the current fixture object.
        sampler.hooks.recordNoteOn = [this](int note, double) {
            recorded.push_back("on " + std::to_string(note));
        };
        sampler.hooks.recordNoteOff = [this](int note) { recorded.push_back("off " + std::to_string(note)); };
        fake = std::make_shared<FakePlayer>();
    }

    // Builds a bare instrument whose only field that matters here is sustainHighNotes, which
    // decides whether high notes are stopped.
    std::shared_ptr<Instrument> instrumentSustainingHighNotes(bool sustains) {
        auto instrument = std::make_shared<Instrument>();
        instrument->title = "Fake";
        instrument->sustainHighNotes = sustains;
        return instrument;
    }

    // Pitch of the engine's output while the note sounds.
    double enginePitch(int note) {
        // The note is played at velocity 0.9 and 22050 frames are rendered. The pitch is measured
        // on the left channel, starting after its first 4410 frames.
        Sampler::shared().playNote(note, 0.9);
        const auto out = driver->render(22050);
        Sampler::shared().stopNote(note);
        return pitch_measure::frequency(std::span(out[0]).subspan(4410),
                                        audio::EngineManager::engine().format().sampleRate);
    }

    std::shared_ptr<FakePlayer> fake;
    std::vector<std::string> recorded;
};

} // namespace

// Fine tuning is in cents and is folded into the semitone transposition: -2 + 25 / 100 = -1.75.
// resetShared rebuilds the Sampler so that its creation reads these settings.
TEST_F(SamplerTest, CreationTakesTheTranspositionAndBufferFromTheSettings) {
    Settings::setTranspose(-2);
    Settings::setFineTuning(25);
    Settings::setBufferLength(9);
    Sampler::resetShared();
    EXPECT_DOUBLE_EQ(Sampler::shared().transpose, -1.75);
    EXPECT_EQ(audio::AudioSettings::bufferLength(), 9);
    EXPECT_TRUE(audio::AudioSettings::playbackWhileMuted());
}

TEST_F(SamplerTest, DeferredLoadReplacesThePreviousPlayerOnceTheNewOneHasLoaded) {
    sound_bank_fixture::writeSf2(home + "/sine.sf2", 0);
    Sampler& sampler = Sampler::shared();
    // The fake stands in as the playing, started player, so the load has a previous player to
    // replace.
    sampler.currentPlayer = fake;
    sampler.isStarted = true;
    std::vector<std::optional<InstrumentLoadFailure>> outcomes;
    sampler.loadInstrument(instrument_fixtures::bankInstrument(home + "/sine.sf2", InstrumentType::sf2),
                           [&](const auto& failure) { outcomes.push_back(failure); });
    // Loads land after a 0.2 s delay. By then the fake must have been unloaded exactly once and
    // the completion called once with no failure.
    advance(0.2);
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"unload"}));
    EXPECT_EQ(sampler.currentPlayer, SoundFontPlayer::shared());
    EXPECT_EQ(outcomes, (std::vector<std::optional<InstrumentLoadFailure>>{std::nullopt}));
}

TEST_F(SamplerTest, PlayingASoundingNoteRetriggersIt) {
    Sampler& sampler = Sampler::shared();
    sampler.currentPlayer = fake;
    sampler.playNote(60, 0.9);
    // The second play of a sounding note reaches the player as stop then play, and the hooks see
    // the same off and on pair. The note's flag stays set until stopNote.
    sampler.playNote(60, 0.9);
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"play 60", "stop 60", "play 60"}));
    EXPECT_EQ(recorded, (std::vector<std::string>{"on 60", "off 60", "on 60"}));
    EXPECT_TRUE(sampler.currentlyPlayedNote[60]);
    sampler.stopNote(60);
    EXPECT_FALSE(sampler.currentlyPlayedNote[60]);
}

TEST_F(SamplerTest, HighNotesOfSustainingInstrumentsAreNotStopped) {
    struct Case {
        bool sustains;
        bool fromMainView;
        int note;
        bool stopped;
    };
    // The cases put the boundary between 91 and 92. On a sustaining instrument 92 keeps sounding
    // and 91 is stopped, and a non-sustaining one stops 92. When the player holds no instrument,
    // the main view's instrument decides, so 100 keeps sounding. In every case the flag is cleared
    // and the release is recorded.
    for (const Case& c : {Case{true, false, 92, false}, Case{true, false, 91, true},
                          Case{false, false, 92, true}, Case{true, true, 100, false}}) {
        Sampler& sampler = Sampler::shared();
        fake->calls.clear();
        recorded.clear();
        const auto instrument = instrumentSustainingHighNotes(c.sustains);
        // A null loaded instrument makes the Sampler take hooks.mainViewInstrument for the sustain
        // rule.
        fake->loaded = c.fromMainView ? nullptr : instrument;
        sampler.hooks.mainViewInstrument = [&] { return instrument; };
        sampler.currentPlayer = fake;
        sampler.playNote(c.note, 1.0);
        sampler.stopNote(c.note);
        const bool stopped = std::find(fake->calls.begin(), fake->calls.end(),
                                       "stop " + std::to_string(c.note)) != fake->calls.end();
        EXPECT_EQ(stopped, c.stopped) << c.note;
        EXPECT_FALSE(sampler.currentlyPlayedNote[std::size_t(c.note)]) << c.note;
        EXPECT_EQ(recorded.back(), "off " + std::to_string(c.note));
    }
}

TEST_F(SamplerTest, NotesOutsideTheMidiRangeAreIgnored) {
    Sampler& sampler = Sampler::shared();
    sampler.currentPlayer = fake;
    // -1 and 128 lie just beyond the two ends of MIDI's 0 to 127 note range. None of these notes
    // may reach the player or the hooks.
    for (int note : {-1, 128, 300}) {
        sampler.playNote(note, 1.0);
        sampler.stopNote(note);
    }
    EXPECT_TRUE(fake->calls.empty());
    EXPECT_TRUE(recorded.empty());
}

TEST_F(SamplerTest, WithoutAPlayerNotesStillMarkAndRecord) {
    Sampler& sampler = Sampler::shared();
    int restores = 0;
    // With no player and no engine output, playNote calls restoreAudio once. It still flags and
    // records the note.
    sampler.hooks.restoreAudio = [&] { ++restores; };
    sampler.playNote(64, 0.5);
    EXPECT_EQ(restores, 1) << "no engine output: audio is restored first";
    EXPECT_TRUE(sampler.currentlyPlayedNote[64]);
    sampler.stopNote(64);
    EXPECT_EQ(recorded, (std::vector<std::string>{"on 64", "off 64"}));
}

TEST_F(SamplerTest, StopEngineWorksOnce) {
    Sampler& sampler = Sampler::shared();
    sampler.currentPlayer = fake;
    sampler.isStarted = true;
    sampler.playNote(60, 1.0);
    // The second stopEngine finds nothing to unload, so unload is counted once. The played note's
    // flag survives both calls.
    sampler.stopEngine();
    sampler.stopEngine();
    EXPECT_EQ(std::count(fake->calls.begin(), fake->calls.end(), "unload"), 1);
    EXPECT_FALSE(sampler.currentPlayer);
    EXPECT_FALSE(sampler.isStarted);
    EXPECT_FALSE(audio::EngineManager::output());
    EXPECT_TRUE(sampler.currentlyPlayedNote[60]) << "stopping the engine leaves the flags";
}

TEST_F(SamplerTest, LoadHappensAfterTheDelayAndPlaysTransposed) {
    sound_bank_fixture::writeSf2(home + "/sine.sf2", 0);
    Sampler& sampler = Sampler::shared();
    // 2.5 semitones reaches the SoundFont unit as a global tuning of 250 cents. Note 69, 440 Hz
    // untransposed, should then sound within 3 cents of 440 × 2^(2.5 / 12), about 508 Hz.
    sampler.transpose = 2.5;
    sampler.loadInstrument(instrument_fixtures::bankInstrument(home + "/sine.sf2", InstrumentType::sf2));
    // At 0.19 s the load has not happened yet. The further 0.01 s reaches the 0.2 s delay, and the
    // SoundFont player becomes current.
    advance(0.19);
    EXPECT_FALSE(sampler.currentPlayer);
    advance(0.01);
    ASSERT_EQ(sampler.currentPlayer, SoundFontPlayer::shared());
    EXPECT_TRUE(sampler.isStarted);
    EXPECT_TRUE(audio::EngineManager::isRunning());
    EXPECT_EQ(audio::EngineManager::output(), SoundFontPlayer::shared()->sampler());
    EXPECT_EQ(SoundFontPlayer::shared()->sampler()->globalTuning(), 250.0);
    EXPECT_TRUE(audio::AudioSession::sharedInstance().prefersNoInterruptionsFromSystemAlerts());
    EXPECT_NEAR(pitch_measure::cents(enginePitch(69), 440.0 * std::pow(2.0, 2.5 / 12)), 0.0, 3.0);
}

TEST_F(SamplerTest, NoteDuringAPendingLoadSoundsOnThePreviousPlayer) {
    sound_bank_fixture::writeSf2(home + "/sine.sf2", 0);
    sound_bank_fixture::writeDls(home + "/sine.dls", 0);
    Sampler& sampler = Sampler::shared();
    sampler.loadInstrument(instrument_fixtures::bankInstrument(home + "/sine.sf2", InstrumentType::sf2));
    advance(0.2);
    const auto first = audio::EngineManager::output();
    // The second load is requested once the first has landed. 0.1 s later the first output is
    // still attached and still plays 440 Hz.
    sampler.loadInstrument(instrument_fixtures::bankInstrument(home + "/sine.dls", InstrumentType::dls));
    advance(0.1);
    EXPECT_EQ(audio::EngineManager::output(), first);
    EXPECT_NEAR(enginePitch(69), 440.0, 1.5);
    // 0.21 s after the request the delay has passed, and the DLS output has replaced the first.
    advance(0.11);
    EXPECT_NE(audio::EngineManager::output(), first);
    EXPECT_EQ(sampler.currentInstrument()->title, "sine");
    EXPECT_EQ(*sampler.currentInstrument()->instrumentDataPath, home + "/sine.dls");
}

TEST_F(SamplerTest, AnInstrumentThatFailsToLoadNeverBecomesCurrent) {
    sound_bank_fixture::writeSf2(home + "/sine.sf2", 0);
    // The file begins with a RIFF-like header but the rest doesn't parse, so its load fails. The
    // checks below expect the reason "damaged".
    std::ofstream(home + "/broken.dls") << "RIFF....DLS garbage";
    Sampler& sampler = Sampler::shared();
    sampler.loadInstrument(instrument_fixtures::bankInstrument(home + "/sine.sf2", InstrumentType::sf2));
    advance(0.2);
    const auto playing = audio::EngineManager::output();
    const auto broken = instrument_fixtures::bankInstrument(home + "/broken.dls", InstrumentType::dls);

    // Without a completion the alert says why, once; with one, the completion hears it instead.
    sampler.loadInstrument(broken);
    // Without a completion, the failure becomes exactly one alert naming the file and the reason.
    advance(0.2);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], (foundation::Alert{"Error loading instrument", "broken.dls: damaged"}));
    std::optional<InstrumentLoadFailure> heard;
    // With a completion, the same failure goes to the completion instead, so the alert count stays
    // at one.
    sampler.loadInstrument(broken, [&](const auto& failure) { heard = failure; });
    advance(0.2);
    EXPECT_EQ(heard, (InstrumentLoadFailure{"broken.dls", "damaged"}));
    EXPECT_EQ(alerts.size(), 1u);

    // After both failures the sine sound stays current, attached and running, and the broken
    // instrument is not held.
    EXPECT_EQ(sampler.currentInstrument()->title, "sine");
    EXPECT_FALSE(sampler.holdsInstrument(*broken));
    EXPECT_EQ(audio::EngineManager::output(), playing);
    EXPECT_TRUE(audio::EngineManager::isRunning());
    EXPECT_NEAR(enginePitch(69), 440.0, 1.5);
}

TEST_F(SamplerTest, TheFrontHoldsWhatItPlaysOrIsAboutToLoad) {
    sound_bank_fixture::writeSf2(home + "/sine.sf2", 0);
    sound_bank_fixture::writeDls(home + "/sine.dls", 0);
    Sampler& sampler = Sampler::shared();
    const auto sf2 = [&](int preset) {
        return instrument_fixtures::bankInstrument(home + "/sine.sf2", InstrumentType::sf2, preset);
    };
    const auto dls = instrument_fixtures::bankInstrument(home + "/sine.dls", InstrumentType::dls);
    EXPECT_FALSE(sampler.holdsInstrument(*sf2(0)));
    sampler.loadInstrument(sf2(0));
    // holdsInstrument answers for a pending load at once, before the delay runs out.
    EXPECT_TRUE(sampler.holdsInstrument(*sf2(0))) << "about to load it";
    advance(0.2);
    // Instruments are matched by sound, not by object. A new object with the same file, type and
    // preset is held, but another preset is not.
    EXPECT_TRUE(sampler.holdsInstrument(*sf2(0))) << "another object of the same sound";
    EXPECT_FALSE(sampler.holdsInstrument(*sf2(1))) << "another preset";
    sampler.loadInstrument(dls);
    // While the DLS load is pending, both the playing sf2 instrument and the pending DLS one are
    // held.
    EXPECT_TRUE(sampler.holdsInstrument(*sf2(0)) && sampler.holdsInstrument(*dls))
        << "plays one, loads the other";
    advance(0.2);
    EXPECT_FALSE(sampler.holdsInstrument(*sf2(0)));
    // stopOutput keeps the player and its instrument, so the DLS stays held. Only stopEngine drops
    // it.
    sampler.stopOutput();
    EXPECT_TRUE(sampler.holdsInstrument(*dls)) << "stopped for a while, its sound kept";
    sampler.stopEngine();
    EXPECT_FALSE(sampler.holdsInstrument(*dls));
}

TEST_F(SamplerTest, RestoringTheOutputBringsBackTheSameSoundOrRunsTheWaitingLoadNow) {
    sound_bank_fixture::writeSf2(home + "/sine.sf2", 0);
    Sampler& sampler = Sampler::shared();
    sampler.loadInstrument(instrument_fixtures::bankInstrument(home + "/sine.sf2", InstrumentType::sf2));
    advance(0.2);
    const auto node = audio::EngineManager::output();
    // stopOutput detaches the node and stops the engine but keeps the player.
    sampler.stopOutput();
    EXPECT_FALSE(audio::EngineManager::output());
    EXPECT_FALSE(audio::EngineManager::isRunning());
    EXPECT_EQ(sampler.currentPlayer, SoundFontPlayer::shared()) << "the player stays";
    // restoreOutput reattaches the same node without loading anything. The engine still has to be
    // started before rendering.
    sampler.restoreOutput();
    EXPECT_EQ(audio::EngineManager::output(), node) << "nothing loaded again";
    audio::EngineManager::start();
    EXPECT_NEAR(enginePitch(69), 440.0, 1.5);

    // A load waiting for its time runs at once, and only once.
    sampler.stopOutput();
    int loads = 0;
    // A load requested while output is stopped waits for its delay. restoreOutput runs it at once,
    // calling its completion once and attaching a new, running node.
    sampler.loadInstrument(instrument_fixtures::bankInstrument(home + "/sine.sf2", InstrumentType::sf2),
                           [&](const auto&) { ++loads; });
    sampler.restoreOutput();
    EXPECT_EQ(loads, 1);
    EXPECT_NE(audio::EngineManager::output(), node);
    EXPECT_TRUE(audio::EngineManager::isRunning());
    const auto reloaded = audio::EngineManager::output();
    // Passing the original delay afterwards must not load again: the count and the node stay the
    // same.
    advance(0.2);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(audio::EngineManager::output(), reloaded);
}

TEST_F(SamplerTest, LoadStartsTheSoundDevice) {
    // The real output device, on SDL's dummy driver in tests.
    audio::EngineManager::reset();
    sound_bank_fixture::writeSf2(home + "/sine.sf2", 0);
    Sampler& sampler = Sampler::shared();
    sampler.loadInstrument(instrument_fixtures::bankInstrument(home + "/sine.sf2", InstrumentType::sf2));
    advance(0.2);
    EXPECT_TRUE(audio::EngineManager::isRunning());
    sampler.playNote(69, 0.9);
    const auto unit = SoundFontPlayer::shared()->sampler();
    // waitFor polls until the unit reports that its render resources are allocated.
    EXPECT_TRUE(waitFor([&] { return unit->renderResourcesAllocated(); }));
    // stopEngine must stop the device as well as the player.
    sampler.stopEngine();
    EXPECT_FALSE(audio::EngineManager::isRunning());
}
