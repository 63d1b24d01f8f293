#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Sound/Instrument.h"

namespace tessaly {

// Every instrument found among the folder's entries (and, when `recursive`, below them), in the
// order found, titles repeated as they come. Folder symlinks are not entered.
std::vector<std::shared_ptr<Instrument>> findInstruments(const std::string& folder, bool recursive);

// The same instruments sorted by title bytewise and without repeated titles.
std::vector<std::shared_ptr<Instrument>> scanInstrumentFolder(const std::string& folder, bool recursive);

// The library: the bundle's "Instruments" folder, then the Documents folder tree, sorted by
// title; a user instrument never replaces a bundled one of the same title.
std::vector<std::shared_ptr<Instrument>> availableInstruments();

} // namespace tessaly
