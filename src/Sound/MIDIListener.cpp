/*
 * Keeps the last known list of MIDI input names and tells the delegate on the main queue only when
 * a setup change alters that list.
 */
#include "Sound/MIDIListener.h"

#include "foundation/DispatchQueue.h"

namespace tessaly {

std::shared_ptr<MIDIListener> MIDIListener::create() {
    return std::shared_ptr<MIDIListener>(new MIDIListener);
}

std::vector<std::string> MIDIListener::inputNames() const {
    return midi ? midi->inputNames() : std::vector<std::string>{};
}

bool MIDIListener::isConnected() const {
    return inputNames().size() > 1;
}

void MIDIListener::start() {
    midi = midi::MIDIService::create();
    midi->openInput("");
    // Stored so the first setup change is compared against the inputs present at start.
    previousInputNames = midi->inputNames();
    midi->addListener(weak_from_this());
}

void MIDIListener::receivedSetupChange() {
    // The weak capture lets a listener freed before the block runs turn it into nothing.
    foundation::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->handleSetupChange();
    });
}

void MIDIListener::handleSetupChange() {
    auto current = inputNames();
    // Setup changes that leave the names as they were do not reach the delegate.
    if (current == previousInputNames) return;
    previousInputNames = current;
    if (auto target = delegate.lock()) target->midiInputsDidChange();
}

} // namespace tessaly
