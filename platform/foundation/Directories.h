#pragma once

#include <string>

// Where the application keeps its files. TESSALY_HOME, when set, is the root of both the
// Documents and the config folder (for tests and portable use); otherwise the XDG folders.
namespace foundation {

// $TESSALY_HOME/Documents, else $XDG_DATA_HOME/tessaly/Documents (~/.local/share by default).
// Created when missing.
std::string documentsDirectory();
// $TESSALY_HOME/config, else $XDG_CONFIG_HOME/tessaly (~/.config by default). Not created here.
std::string configDirectory();
// The folder of the running executable.
std::string executableDirectory();

} // namespace foundation
