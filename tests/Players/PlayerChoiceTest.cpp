/*
 * Checks three helpers of the player layer: which shared player playerForInstrument picks for an
 * Instrument, which text errorMessage gives for an error code and its user info, and how
 * midiVelocity turns a 0 to 1 level into a MIDI velocity. Each test is a table of cases checked in
 * a loop.
 */
#include "Players/EXS24Player.h"
#include "Players/ErrorMessage.h"
#include "Players/SamplePlayer.h"
#include "Players/SoundFontPlayer.h"

#include <gtest/gtest.h>

using namespace tessaly;

TEST(PlayerChoice, InstrumentTypeSelectsThePlayer) {
    struct Case {
        InstrumentType type;
        std::optional<std::string> dataPath;
        std::shared_ptr<Player> expected;
    };
    // Players are compared by pointer with the shared singletons. The last case shows that a
    // samples instrument with a data path goes to the exs player, so a data path outweighs the
    // samples type.
    for (const Case& c : {Case{InstrumentType::samples, std::nullopt, SamplePlayer::shared()},
                          Case{InstrumentType::sf2, "/x/bank.sf2", SoundFontPlayer::shared()},
                          Case{InstrumentType::dls, "/x/bank.dls", SoundFontPlayer::shared()},
                          Case{InstrumentType::exs24, "/x/kit.exs", EXS24Player::shared()},
                          Case{InstrumentType::samples, "/x/odd.file", EXS24Player::shared()}}) {
        Instrument instrument;
        instrument.type = c.type;
        instrument.instrumentDataPath = c.dataPath;
        EXPECT_EQ(playerForInstrument(instrument), c.expected) << toString(c.type);
    }
}

TEST(ErrorMessage, FirstMatchingRuleGivesTheText) {
    struct Case {
        int code;
        std::map<std::string, std::string> userInfo;
        std::string expected;
    };
    for (const Case& c :
         {Case{-1009, {{localizedFailureReasonKey, "Bad bank"}}, "Bad bank"},
          Case{-1001, {}, "Request timeout"}, Case{-1011, {}, "Server error. Please try again later."},
          Case{-1009, {}, "Connection error. Described"}, Case{-1018, {}, "Connection error. Described"},
          Case{-1007, {}, "Described"}, Case{3, {{"other", "x"}}, "Described"}}) {
        const foundation::Error error{"Test", c.code, c.userInfo, "Described"};
        EXPECT_EQ(errorMessage(error), c.expected) << c.code;
    }
}

TEST(ErrorMessage, MidiVelocityTruncates) {
    // The value is truncated, not rounded: 0.9 * 127 = 114.3 gives 114, and 1.0 gives 127.
    EXPECT_EQ(midiVelocity(0.9), 114);
    EXPECT_EQ(midiVelocity(1.0), 127);
    EXPECT_EQ(midiVelocity(0.0), 0);
}
