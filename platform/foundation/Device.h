#pragma once

#include <string>

namespace foundation {

enum class UserInterfaceIdiom { phone, pad };

struct ScreenSize {
    double width = 0;
    double height = 0;
    bool operator==(const ScreenSize&) const = default;
};

// Facts about the machine and its screen. Each can be set by the environment so that tests
// and checks see a chosen device: TESSALY_SCREEN_SIZE ("1024x768", points),
// TESSALY_IDIOM ("phone" or "pad"), TESSALY_MACHINE (machine identifier).
class Device {
public:
    // The main screen's bounds in points: the environment's, else what the user-interface layer
    // reported with setScreenSize, else 1024 x 768.
    static ScreenSize screenSize();
    static void setScreenSize(ScreenSize size);
    // The environment's idiom, else pad: a desktop screen is tablet-sized or larger.
    static UserInterfaceIdiom idiom();
    // The environment's identifier, else the machine field of uname.
    static std::string machineIdentifier();
};

} // namespace foundation
