#pragma once

#include "Sound/Instrument.h"
#include "foundation/Error.h"

#include <string>

namespace tessaly {

// Title of the alert shown when an instrument cannot be loaded.
inline constexpr const char* errorLoadingInstrumentTitle = "Error loading instrument";

// Why an instrument could not be loaded, as a user can act on it: the name of its file (or folder),
// not the full path, and a plain reason, not the sound library's own messages.
struct InstrumentLoadFailure {
    std::string itemName;
    std::string reason;

    // "Piano.sf2: damaged"
    std::string message() const { return itemName + ": " + reason; }
    bool operator==(const InstrumentLoadFailure&) const = default;
};

// The plain reasons.
inline constexpr const char* cannotBeReadReason = "cannot be read";
inline constexpr const char* notASoundBankReason = "not a sound bank";
inline constexpr const char* notAnExsInstrumentReason = "not an EXS instrument";
inline constexpr const char* damagedReason = "damaged";
inline constexpr const char* noSamplesFoundReason = "no samples found";
inline constexpr const char* cannotBePlayedReason = "cannot be played here";

// What the failure of loading the instrument means to its user. The error is what the sampler unit
// reported; a sound bank's own first bytes tell a file that is no sound bank from a damaged one.
InstrumentLoadFailure loadFailure(const Instrument& instrument, const foundation::Error& error);

// A sample folder without one sample file named by its note.
InstrumentLoadFailure noSamplesFailure(const Instrument& instrument);

// Shows the "Error loading instrument" alert for the failure.
void showLoadFailure(const InstrumentLoadFailure& failure);

} // namespace tessaly
