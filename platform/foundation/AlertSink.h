#pragma once

#include <functional>
#include <string>

namespace foundation {

struct Alert {
    std::string title;
    std::string message;
    bool operator==(const Alert&) const = default;
};

// Where alerts for the user go. Until the user interface installs its own presenter, an alert
// is written to the log.
class AlertSink {
public:
    using Presenter = std::function<void(const Alert&)>;
    static void setPresenter(Presenter presenter);
    static void present(const Alert& alert);
    // How many alerts were presented in this process so far: a tool that has no user to show
    // them to can tell whether a step it ran ended in one.
    static unsigned long presentedCount();
};

} // namespace foundation
