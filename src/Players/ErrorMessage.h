#pragma once

#include "foundation/Error.h"

#include <string>

namespace tessaly {

// The user-info key of an error's failure reason.
inline constexpr const char* localizedFailureReasonKey = "NSLocalizedFailureReason";
// Title of the alert shown when an instrument cannot be loaded.
inline constexpr const char* errorLoadingInstrumentTitle = "Error loading instrument";

// The text to show the user for an error: its failure reason when it has one, fixed texts
// for time-outs, server and connection errors, else its description.
std::string errorMessage(const foundation::Error& error);

// Shows an "OK" alert with the title and the error's message.
void showLoadError(const std::string& title, const foundation::Error& error);

} // namespace tessaly
