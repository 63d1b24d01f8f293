/*
 * Counts notification signals per type in one static array shared by every generator:
 * notificationOccurred adds one to its type's slot, signalCount reads that slot and resetCounts
 * zeroes all three.
 */
#include "ui/HapticFeedback.h"

#include <array>
#include <cstddef>

namespace ui {

namespace {
std::array<unsigned, 3>& counts() {
    static std::array<unsigned, 3> signalled{};
    return signalled;
}
} // namespace

void NotificationFeedbackGenerator::notificationOccurred(NotificationFeedbackType type) {
    ++counts()[std::size_t(type)];
}

unsigned NotificationFeedbackGenerator::signalCount(NotificationFeedbackType type) {
    return counts()[std::size_t(type)];
}

void NotificationFeedbackGenerator::resetCounts() {
    counts() = {};
}

} // namespace ui
