#pragma once

#include "Keyboard/PushableButton.h"

#include <memory>

namespace tessaly {

// The on-screen sustain pedal: a push button with the "SustainPedal" image at the top left that
// reports every change of its held state as a value-changed event. The key views leave notes
// sounding while the current pedal is highlighted.
class SustainPedalView : public PushableButton {
public:
    // Makes a pedal, which becomes the current one. The "SustainPedal" image must exist.
    static std::shared_ptr<SustainPedalView> make();
    // The pedal made last, or null before the first.
    static std::shared_ptr<SustainPedalView> shared();
    // Tests start from no pedal.
    static void resetShared();

    // The toolkit's setter, then a value-changed event, also when the value stays the same.
    void setHighlighted(bool highlighted) override;

    // Only make() can build the key that this constructor asks for.
    class Token {
        friend class SustainPedalView;
        Token() = default;
    };
    SustainPedalView(Token, ui::Rect frame);
};

} // namespace tessaly
