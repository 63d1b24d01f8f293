#pragma once

#include <string>

namespace tessaly {

// Posted by the application delegate around a turn of the display; the side panel places its
// handle again after one.
inline const std::string willChangeStatusBarOrientationNotification = "willChangeStatusBarOrientation";
inline const std::string didChangeStatusBarOrientationNotification = "didChangeStatusBarOrientation";

} // namespace tessaly
