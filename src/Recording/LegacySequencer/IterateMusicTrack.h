#pragma once

#include <functional>
#include <memory>

#include "sequencing/MusicTrack.h"

namespace tessaly {

enum class MusicEventIteratorAction { deleteEvent, nextEvent };

using MIDIEventHandler =
    std::function<MusicEventIteratorAction(sequencing::MusicTimeStamp time, sequencing::MusicEventType type,
                                           const sequencing::MusicEvent::Data& data)>;

// Hands every event of the track, first to last, to the handler, which deletes it or lets
// the walk go on.
void iterateMusicTrack(const std::shared_ptr<sequencing::MusicTrack>& track, const MIDIEventHandler& handler);

} // namespace tessaly
