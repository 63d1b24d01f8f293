// The controller plays notes from the computer keyboard's letter rows (HardwareKeys.h) and ends
// them when the keys come up or the window loses focus.
#include "Screens/App/ViewController.h"

#include "Screens/App/HardwareKeys.h"
#include "Sound/Sampler/Sampler.h"

#include "ui/Press.h"

namespace tessaly {

namespace {

// Runs `act` with the key and its note for every press of the call on a key of the table;
// returns whether there was one.
template <class Act> bool forEachHardwareKey(const ui::PressSet& presses, Act act) {
    bool matched = false;
    for (auto& press : presses)
        if (auto note = noteForHardwareKey(press.keyCode)) {
            matched = true;
            act(press.keyCode, *note);
        }
    return matched;
}

} // namespace

void ViewController::pressesBegan(const ui::PressSet& presses, ui::Event* event) {
    bool matched = forEachHardwareKey(presses, [this](int key, int note) {
        heldHardwareKeys_.insert(key);
        Sampler::shared().playNote(note, hardwareKeyVelocity);
    });
    if (!matched) ui::ViewController::pressesBegan(presses, event);
}

void ViewController::pressesEnded(const ui::PressSet& presses, ui::Event* event) {
    bool matched = forEachHardwareKey(presses, [this](int key, int note) {
        // A key that went down while the keys were elsewhere (an alert) plays nothing on release.
        if (heldHardwareKeys_.erase(key)) Sampler::shared().stopNote(note);
    });
    if (!matched) ui::ViewController::pressesEnded(presses, event);
}

void ViewController::handleWillResignActive() {
    releaseHardwareKeyNotes();
}

void ViewController::releaseHardwareKeyNotes() {
    auto held = std::move(heldHardwareKeys_);
    heldHardwareKeys_.clear();
    for (int key : held)
        if (auto note = noteForHardwareKey(key)) Sampler::shared().stopNote(*note);
}

} // namespace tessaly
