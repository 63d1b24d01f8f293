// The controller's watch over the MIDI inputs: with fewer than two inputs the MIDI service closes,
// and in the background the sound engine stops too.
#include "Screens/App/ViewController.h"

#include "Sound/MIDIListener.h"
#include "Sound/Sampler/Sampler.h"

namespace tessaly {

void ViewController::startMIDIListener() {
    midiListener = MIDIListener::create();
    midiListener->delegate = std::static_pointer_cast<MIDIListenerDelegate>(sharedAs<ViewController>());
    midiListener->start();
}

bool ViewController::isMIDIConnected() const {
    return midiListener && midiListener->isConnected();
}

void ViewController::closeMIDIService() {
    if (!midiListener || !midiListener->midi) return;
    midiListener->midi->closeAllInputs();
    midiListener->midi->removeAllListeners();
    midiListener->midi = nullptr;
}

void ViewController::midiInputsDidChange() {
    if (isMIDIConnected()) return;
    if (!applicationIsActive()) Sampler::shared().stopOutput();
    closeMIDIService();
}

} // namespace tessaly
