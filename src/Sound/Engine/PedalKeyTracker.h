#pragma once

#include <array>
#include <cstddef>

namespace tessaly {

// Which keys are held and which notes sound on with the sustain pedal.
class PedalKeyTracker {
public:
    void keyDown(unsigned note) { keyDownFlags[note] = isPlaying[note] = true; }
    // Returns true when the note is to stop now (pedal up), false when it sustains.
    bool keyUp(unsigned note) {
        keyDownFlags[note] = false;
        if (!pedalIsDown) isPlaying[note] = false;
        return !pedalIsDown;
    }
    void pedalDown() { pedalIsDown = true; }
    void pedalUp() { pedalIsDown = false; }
    bool isNoteSustaining(unsigned note) const { return isPlaying[note] && !keyDownFlags[note]; }
    bool isAnyKeyDown() const;
    int firstKeyDown() const;

    std::array<bool, 128> keyDownFlags{};
    std::array<bool, 128> isPlaying{};
    bool pedalIsDown = false;
};

} // namespace tessaly
