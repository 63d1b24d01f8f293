#pragma once

#include <string>
#include <system_error>

namespace tessaly {

// Why a take's file could not be written, renamed or removed, in plain words ("the Documents
// folder is not writable"): the system's own wording names no file the user knows of.
std::string takeFileFailureReason(const std::error_code& error);

} // namespace tessaly
