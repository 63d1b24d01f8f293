#include "ui/Time.h"

#include "foundation/Clock.h"

#include <chrono>

namespace ui {

double uptime() {
    return foundation::now();
}

double absoluteTime() {
    static const double offset = [] {
        using namespace std::chrono;
        // 978307200 s lie between the Unix epoch and the reference date.
        double unix = duration<double>(system_clock::now().time_since_epoch()).count();
        return unix - 978307200.0 - foundation::now();
    }();
    return offset + foundation::now();
}

} // namespace ui
