/*
 * Maps each direction to its opposite and its name by enum index, and sorts an angle into one of
 * eight compass sectors.
 */
#include "Keyboard/Direction.h"

#include <cmath>

namespace tessaly {

Direction oppositeDirection(Direction direction) {
    // Index 8 − i flips both senses: leftUp (0) gives rightDown (8), and none (4) stays none.
    return Direction(8 - int(direction));
}

std::string directionName(Direction direction) {
    static const char* const names[] = {"leftUp", "up",       "rightUp", "left",     "none",
                                        "right",  "leftDown", "down",    "rightDown"};
    return names[int(direction)];
}

Direction directionForAngle(double angle) {
    if (angle > M_PI) angle -= 2 * M_PI;
    if (angle < -M_PI) angle += 2 * M_PI;
    // With y growing downward, π/2 gives g = 90 and lands in down; a NaN angle fails every test
    // and falls through to none.
    const double g = angle * 180 / M_PI;
    // The first sector holding the angle wins; right is 46 degrees wide and rightUp 44.
    if (-23 <= g && g < 23) return Direction::right;
    if (23 <= g && g < 68) return Direction::rightDown;
    if (68 <= g && g < 113) return Direction::down;
    if (113 <= g && g < 158) return Direction::leftDown;
    if ((158 <= g && g < 181) || (-181 <= g && g < -157)) return Direction::left;
    if (-157 <= g && g < -112) return Direction::leftUp;
    if (-112 <= g && g < -67) return Direction::up;
    if (-67 <= g && g < -23) return Direction::rightUp;
    return Direction::none;
}

} // namespace tessaly
