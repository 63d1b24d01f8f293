#pragma once

#include <memory>
#include <optional>
#include <string>

namespace tessaly {

class Instrument;

// Deletes a user's instrument: its data file, its folder (unless that is the Documents folder or
// holds other instruments, whose files stay) and the prepared copy "Sounds/<title>" of a sampler
// instrument. When it was the keyboard's instrument, the last other instrument of the library by
// title becomes current, once.
//
// Only what lies inside the Documents folder is deleted: every path is reached from Documents
// through real folders (nothing is deleted through a symbolic link; a link itself is removed as a
// link), never Documents itself, nothing outside it and nothing of the application's bundle. A title
// that is not one plain path component has no copy folder to delete.
//
// Returns why the instrument could not be removed (it then stays in the library), or nothing.
std::optional<std::string> removeInstrument(const Instrument& instrument);

} // namespace tessaly
