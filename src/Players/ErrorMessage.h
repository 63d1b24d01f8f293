#pragma once

#include "foundation/Error.h"

#include <string>

namespace tessaly {

// The text to show the user for an error: its failure reason when it has one, fixed texts
// for time-outs, server and connection errors, else its description.
std::string errorMessage(const foundation::Error& error);

} // namespace tessaly
