/*
 * Picks which shared player an instrument goes to, judged only by whether it has a data file and,
 * if it does, the file's type.
 */
#include "Players/Player.h"

#include "Players/EXS24Player.h"
#include "Players/SamplePlayer.h"
#include "Players/SoundFontPlayer.h"

namespace tessaly {

std::shared_ptr<Player> playerForInstrument(const Instrument& instrument) {
    if (!instrument.instrumentDataPath) return SamplePlayer::shared();
    if (instrument.type == InstrumentType::sf2 || instrument.type == InstrumentType::dls)
        return SoundFontPlayer::shared();
    // Any data file of another type lands here, not only an exs one.
    return EXS24Player::shared();
}

} // namespace tessaly
