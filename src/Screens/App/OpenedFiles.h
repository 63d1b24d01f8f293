#pragma once

#include "foundation/Error.h"
#include "foundation/ItemCopy.h"

#include <cstdint>
#include <functional>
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

// What one import may take. The defaults are the application's (and the README's).
struct ImportLimits {
    // The most an item may hold: a file's length, or a folder's files together.
    std::uint64_t maximumBytes = 1'000'000'000;
    // Files, folders and other entries inside a folder; the folder is counted before anything is copied.
    std::uint64_t maximumEntries = 10'000;
    // How deep a folder's folders may nest.
    int maximumDepth = 32;
    // Left free on the disk holding Documents after the copy.
    std::uint64_t freeSpaceMargin = 100'000'000;
    // Free bytes on the disk holding a path; none when unknown (then only the copy itself can fail).
    std::function<std::optional<std::uint64_t>(const std::string&)> availableCapacity;

    ImportLimits();
};

enum class ImportOutcome {
    pending,        // planned, not yet carried out
    imported,       // copied into Documents
    unsupported,    // not an instrument or a MIDI file
    notFound,       // nothing at the path (or a link that leads nowhere)
    protectedPath,  // the root, Documents, a folder holding it, or something already in it
    nameClash,      // Documents already holds an item of that name
    tooLarge,       // more bytes than ImportLimits::maximumBytes
    tooManyEntries, // more entries than ImportLimits::maximumEntries
    tooDeep,        // folders nested deeper than ImportLimits::maximumDepth
    notEnoughSpace, // the disk holding Documents has no room for it (and the margin)
    documentsReadOnly,
    copyFailed, // anything else that stopped the copy; see `error`
};

struct OpenedItemImport {
    OpenedItemKind kind = OpenedItemKind::unsupported;
    ImportOutcome outcome = ImportOutcome::pending;
    // The item's own name as it was opened (a link's name, not its target's).
    std::string name;
    // The item as it was opened, its folder made canonical (what an Inbox import removes).
    std::string opened;
    // What the path leads to, every link resolved: what is checked and copied.
    std::string source;
    // Where the item is (or would be) in Documents.
    std::string destination;
    bool fromInbox = false;
    foundation::files::ItemMeasure measure;
    // Free bytes found on the disk holding Documents, for notEnoughSpace.
    std::optional<std::uint64_t> available;
    std::optional<foundation::Error> error;
    bool removedOriginal = false;

    // Not taken in at all: of no supported kind, or a path never imported.
    bool refused() const;
};

// Decides, without reading the item's content, what opening `path` would do. The path is resolved
// first (every link followed) and what it leads to must not be the root, Documents, a folder that
// holds Documents, or anything in Documents except what waits in the Inbox. The copy keeps the
// name the item was opened under (a ".midi" file as ".mid", so it is listed with the takes).
OpenedItemImport planImport(const std::string& path);

// Carries out a planned import: counts the item (refusing one over the limits or larger than the
// free space less the margin), copies it into Documents (only regular files and folders, whole or
// not at all) and removes the opened item when it came from the Inbox. Files the user named or
// dropped stay where they are.
void carryOutImport(OpenedItemImport& import, const ImportLimits& limits = {});

// Both steps at once.
OpenedItemImport importOpenedItem(const std::string& path, const ImportLimits& limits = {});

// What the user is told about an import that did not happen: the item's name and the reason.
// None for an import that went through.
std::optional<std::string> importFailureMessage(const OpenedItemImport& import,
                                                const ImportLimits& limits = {});
// Shown while an item is still being copied.
std::string importProgressMessage(const OpenedItemImport& import);
// A copy that went through but in which no instrument was found.
std::string noInstrumentMessage(const OpenedItemImport& import);

// A number of bytes as a person reads it: "950 kB", "120 MB", "2.1 GB" (powers of 1000).
std::string byteCountText(std::uint64_t bytes);

// Documents/"Inbox".
std::string inboxPath();
// Full paths of what waits in the Inbox (none when it is missing).
std::vector<std::string> inboxItems();
// Removes the Inbox when nothing is left in it; what could not be taken in stays there.
void removeInboxIfEmpty();

} // namespace tessaly
