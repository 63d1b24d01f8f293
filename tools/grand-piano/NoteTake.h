#pragma once

#include <vector>

namespace grand_piano {

// One rendered note, two channels of equal length.
struct NoteTake {
    int note = 0;
    std::vector<float> left;
    std::vector<float> right;

    std::size_t frames() const { return left.size(); }
    float peak() const;
    void applyGain(float gain);

    // Cuts the silence before the attack and the tail once the sound has stayed below
    // floorDb (relative to the take's peak), then fades the last fadeSeconds out to zero.
    void trim(double sampleRate, double floorDb, double fadeSeconds);
};

// One gain for every take, so the loudest peak reaches targetPeak and the keys keep
// their natural balance.
float commonGain(const std::vector<NoteTake>& takes, float targetPeak);

} // namespace grand_piano
