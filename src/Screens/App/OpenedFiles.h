#pragma once

#include "foundation/Error.h"

#include <optional>
#include <string>
#include <vector>

namespace tessaly {

// The Documents sub-folder where files handed over by other applications wait for the next launch.
inline const std::string inboxFolderName = "Inbox";

enum class OpenedItemKind { instrument, midiFile, unsupported };

// A folder, or a file whose extension is exactly "exs", "sf2" or "dls", is an instrument; "mid"
// and "midi" are MIDI files; anything else (capitals included) is not supported.
OpenedItemKind openedItemKind(const std::string& path);

struct OpenedItemImport {
    OpenedItemKind kind = OpenedItemKind::unsupported;
    // Nothing was done: not supported, or a path that must not be taken in (see importOpenedItem).
    bool refused = true;
    // Where the item was copied to (or would have been) in Documents.
    std::string destination;
    std::optional<foundation::Error> copyError;
    bool removedOriginal = false;
};

// Copies an opened item into Documents under its own name (a ".midi" file as ".mid", so it is
// listed with the takes). The path is made canonical first (its folder; the item itself stays
// what it is, so a symbolic link is copied as a link). Refused: the root, Documents itself, a
// folder that holds Documents, and anything inside Documents except what waits in the Inbox.
// Only an item from the Inbox is removed after its copy; files the user named or dropped stay.
OpenedItemImport importOpenedItem(const std::string& path);

// Documents/"Inbox".
std::string inboxPath();
// Full paths of what waits in the Inbox (none when it is missing).
std::vector<std::string> inboxItems();
// Removes the Inbox when nothing is left in it; what could not be taken in stays there.
void removeInboxIfEmpty();

} // namespace tessaly
