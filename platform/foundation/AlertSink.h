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
};

} // namespace foundation
