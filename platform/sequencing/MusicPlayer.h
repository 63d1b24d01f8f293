#pragma once

#include <memory>

#include "sequencing/MusicEvent.h"

namespace sequencing {

class MusicSequence;

// Plays a sequence. Nothing in the application starts one, so it never plays: it keeps its
// sequence and reports its position, which stays at the start.
class MusicPlayer {
public:
    void setSequence(std::shared_ptr<MusicSequence> sequence) { sequence_ = std::move(sequence); }
    bool isPlaying() const { return false; }
    MusicTimeStamp time() const { return 0; }

private:
    std::shared_ptr<MusicSequence> sequence_;
};

} // namespace sequencing
