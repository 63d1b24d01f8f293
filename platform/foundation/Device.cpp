/*
 * Answers device queries from environment overrides first, otherwise from process state: the
 * screen size last reported by the user-interface layer, kept behind a mutex, or uname's machine
 * name.
 */
#include "foundation/Device.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/utsname.h>

namespace foundation {

namespace {

std::mutex mutex;
ScreenSize reportedSize{1024, 768};

} // namespace

ScreenSize Device::screenSize() {
    if (const char* value = std::getenv("TESSALY_SCREEN_SIZE")) {
        double width = 0, height = 0;
        char end = 0;
        // The trailing %c catches extra text: "800x600px" fills three fields and is rejected,
        // "800x600" fills two. Zero, negative, infinite or NaN sizes fall through to the reported
        // size.
        if (std::sscanf(value, "%lfx%lf%c", &width, &height, &end) == 2 && std::isfinite(width) &&
            std::isfinite(height) && width > 0 && height > 0)
            return {width, height};
    }
    std::lock_guard lock(mutex);
    return reportedSize;
}

void Device::setScreenSize(ScreenSize size) {
    std::lock_guard lock(mutex);
    reportedSize = size;
}

UserInterfaceIdiom Device::idiom() {
    const char* value = std::getenv("TESSALY_IDIOM");
    // Unset, or any value other than exactly "phone", gives pad.
    if (value && std::string(value) == "phone") return UserInterfaceIdiom::phone;
    return UserInterfaceIdiom::pad;
}

std::string Device::machineIdentifier() {
    // An empty variable counts as unset.
    if (const char* value = std::getenv("TESSALY_MACHINE"); value && *value) return value;
    utsname info{};
    if (::uname(&info) != 0) return "";
    return info.machine;
}

} // namespace foundation
