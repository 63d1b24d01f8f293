#pragma once

#include <string>

namespace tessaly {

// Nine senses of movement on screen (y grows downwards). The index is 3 × (v + 1) + (h + 1) for a
// horizontal sense h and a vertical sense v of −1, 0 or +1, so 8 − index is the opposite direction.
enum class Direction { leftUp, up, rightUp, left, none, right, leftDown, down, rightDown };

Direction oppositeDirection(Direction direction);
std::string directionName(Direction direction);

// The sector an angle (radians, atan2 of y over x) points into; none for an angle that is no number.
Direction directionForAngle(double angle);

} // namespace tessaly
