// The controller ends, when the sustain pedal is let go, every sounding note that no finger and
// no hardware key still holds.
#include "Screens/App/ViewController.h"

#include "Keyboard/KeyView.h"
#include "Keyboard/KeyboardView.h"
#include "Keyboard/MainView.h"
#include "Keyboard/SustainPedalView.h"
#include "Screens/App/HardwareKeys.h"
#include "Sound/Sampler/Sampler.h"

#include <array>

namespace tessaly {

void ViewController::releaseUnheldNotes() {
    if (auto pedal = SustainPedalView::shared(); pedal && pedal->isHighlighted()) return;
    std::array<bool, 128> held{};
    if (mainView)
        for (auto& row : mainView->keyboardViews)
            for (auto& [note, key] : row->keyViews)
                if (note >= 0 && note < 128 && !key->touch.expired()) held[size_t(note)] = true;
    for (int key : heldHardwareKeys_)
        if (auto note = noteForHardwareKey(key)) held[size_t(*note)] = true;
    auto& sampler = Sampler::shared();
    for (int note = 0; note < 128; ++note)
        if (!held[size_t(note)] && sampler.currentlyPlayedNote[size_t(note)]) sampler.stopNote(note);
}

} // namespace tessaly
