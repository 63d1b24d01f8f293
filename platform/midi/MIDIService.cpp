/*
 * Makes MIDI service clients: the factory a test installed when there is one, else the ALSA
 * service. The factory is copied under the lock and called outside it.
 */
#include "midi/MIDIService.h"

#include <mutex>

#include "midi/AlsaMIDIService.h"

namespace midi {

namespace {
std::mutex mutex;
MIDIService::Factory factory;
} // namespace

std::shared_ptr<MIDIService> MIDIService::create() {
    Factory make;
    {
        std::lock_guard lock(mutex);
        make = factory;
    }
    if (make) return make();
    return std::make_shared<AlsaMIDIService>();
}

void MIDIService::setFactory(Factory newFactory) {
    std::lock_guard lock(mutex);
    factory = std::move(newFactory);
}

} // namespace midi
