#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Sound/Instrument.h"

namespace tessaly {

// The instruments found among the folder's entries (and, when `recursive`, below them),
// sorted by title bytewise and without repeated titles. Folder symlinks are not entered.
std::vector<std::shared_ptr<Instrument>> scanInstrumentFolder(const std::string& folder, bool recursive);

// The library: the bundle's "Instruments" folder, then the Documents folder tree, sorted by
// title; a user instrument never replaces a bundled one of the same title.
std::vector<std::shared_ptr<Instrument>> availableInstruments();

} // namespace tessaly
