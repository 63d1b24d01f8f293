/*
 * Drives a track's event iterator for a handler that chooses, for each event, to delete it or step
 * past it.
 */
#include "Recording/LegacySequencer/IterateMusicTrack.h"

#include "audio/Log.h"
#include "sequencing/MusicEventIterator.h"

namespace tessaly {

void iterateMusicTrack(const std::shared_ptr<sequencing::MusicTrack>& track,
                       const MIDIEventHandler& handler) {
    auto iterator = sequencing::MusicEventIterator::create(track);
    if (!iterator) {
        audio::log("Unable to create iterator");
        return;
    }
    while (const auto* event = iterator->currentEvent()) {
        // A delete is not followed by nextEvent: the walk resumes at whichever event the iterator
        // is on afterwards.
        if (handler(event->time, event->type(), event->data) == MusicEventIteratorAction::deleteEvent)
            iterator->deleteEvent();
        else
            iterator->nextEvent();
    }
}

} // namespace tessaly
