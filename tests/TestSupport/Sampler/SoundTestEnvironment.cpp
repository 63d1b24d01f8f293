/*
 * Gives the tests the same three process-wide shared players, in the same order, that
 * OfflineEngine lists.
 */
#include "SoundTestEnvironment.h"

#include "Players/EXS24Player.h"
#include "Players/SamplePlayer.h"
#include "Players/SoundFontPlayer.h"

std::vector<std::shared_ptr<tessaly::Player>> SoundTestEnvironment::players() {
    return {tessaly::SamplePlayer::shared(), tessaly::SoundFontPlayer::shared(),
            tessaly::EXS24Player::shared()};
}
