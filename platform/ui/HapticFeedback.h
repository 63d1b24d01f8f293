#pragma once

namespace ui {

enum class NotificationFeedbackType { success, warning, error };

// A notification haptic. Desktops have no haptic engine: a signal is only counted, so code
// that decides when to give one can be checked.
class NotificationFeedbackGenerator {
public:
    void notificationOccurred(NotificationFeedbackType type);

    static unsigned signalCount(NotificationFeedbackType type);
    static void resetCounts();
};

} // namespace ui
