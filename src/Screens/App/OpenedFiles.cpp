/*
 * Decides how an item handed over by another application is taken into Documents, and words every
 * outcome for the user. planImport classifies the item on the spot: its kind by folder or
 * extension, whether it exists, whether it is protected, and the destination name. carryOutImport
 * then checks the name, measures the item against ImportLimits, checks free space, copies it and
 * removes an Inbox original. Each failure becomes an ImportOutcome, which importFailureMessage
 * turns into one sentence using the limits and any recorded error.
 */
#include "Screens/App/OpenedFiles.h"

#include "Sound/FileUtils.h"

#include "foundation/FileManager.h"
#include "foundation/TextCase.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tessaly {

namespace {

namespace fs = std::filesystem;

const std::string midiExtension = ".mid";
const std::string longMidiExtension = ".midi";

const std::vector<std::string> instrumentExtensions = {".exs", ".sf2", ".dls"};
const std::vector<std::string> midiExtensions = {midiExtension, longMidiExtension};

bool contains(const std::vector<std::string>& list, const std::string& value) {
    for (auto& item : list)
        if (item == value) return true;
    return false;
}

// The path without a trailing separator, lexically normal.
fs::path givenPath(const std::string& path) {
    fs::path given = fs::path(path).lexically_normal();
    // A path with a trailing separator has an empty filename after normalising: "/x/Piano/"
    // becomes "/x/Piano", while the root path is kept as it is.
    if (given.filename().empty() && given.has_parent_path() && given != given.root_path())
        given = given.parent_path();
    return given;
}

// The folder made canonical, the last component kept as it is. None when the folder cannot be
// resolved or the path names no item of its own ("/", ".", "..").
std::optional<fs::path> canonicalItemPath(const std::string& path) {
    fs::path given = givenPath(path);
    fs::path name = given.filename();
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    std::error_code ec;
    // Only the folder is resolved, so a link as the last component keeps its own name instead of
    // its target's.
    fs::path folder = fs::canonical(fs::absolute(given, ec).parent_path(), ec);
    if (ec) return std::nullopt;
    return folder / name;
}

// Whether `inner` is `outer` or lies below it, component by component.
bool isWithin(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        // Components are compared whole, unlike a string prefix: "/a/bc" is not within "/a/b".
        if (o->empty()) continue;
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

fs::path canonicalOrSelf(const std::string& path) {
    std::error_code ec;
    fs::path resolved = fs::canonical(path, ec);
    // A path that cannot be resolved is still compared in normal form.
    return ec ? fs::path(path).lexically_normal() : resolved;
}

fs::path canonicalDocuments() {
    return canonicalOrSelf(FileUtils::documentsDirectory());
}

bool isDiskFull(int code) {
    return code == ENOSPC || code == EDQUOT;
}

bool isUnwritable(int code) {
    return code == EACCES || code == EPERM || code == EROFS;
}

std::string inQuotes(const std::string& name) {
    return "\u201c" + name + "\u201d";
}

// 10000 as "10,000".
std::string countText(std::uint64_t count) {
    std::string digits = std::to_string(count);
    // Commas go in from the right, so the positions still to be used do not shift: 1234567 takes
    // one at 4, then one at 1, giving 1,234,567.
    for (auto at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

std::string errorPath(const foundation::Error& error) {
    auto it = error.userInfo.find("path");
    return it == error.userInfo.end() ? std::string() : it->second;
}

// The failed path as the user knows it: from the opened item's name down (whether it failed on
// the way out of the item or into its copy).
std::string pathInItem(const OpenedItemImport& import, const std::string& failed) {
    for (const std::string& top : {import.source, import.destination}) {
        // Source "/x/Piano", name "Piano" and a failure at "/x/Piano/Samples/a.wav" give
        // "Piano/Samples/a.wav"; a failure at the item itself or elsewhere gives just the name.
        if (!top.empty() && !failed.empty() && failed != top && isWithin(failed, top))
            return (fs::path(import.name) / fs::path(failed).lexically_relative(top)).string();
    }
    return import.name;
}

std::string protectedPathReason(const OpenedItemImport& import) {
    if (import.source == "/") return "it leads to the root folder";
    if (import.name == "." || import.name == "..")
        return "name the folder itself rather than \u201c.\u201d or \u201c..\u201d";
    if (isWithin(canonicalDocuments(), import.source)) return "it holds Tessaly's Documents folder";
    return "it is in Tessaly's Documents folder already";
}

std::string unsupportedReason(const OpenedItemImport& import) {
    std::string extension = fs::path(import.name).extension().string();
    std::string lower = foundation::lowercased(extension);
    // openedItemKind matches extensions case-sensitively, so ".SF2" is unsupported; this names the
    // small-letter form it would need.
    if (lower != extension && (contains(instrumentExtensions, lower) || contains(midiExtensions, lower)))
        return "Tessaly takes " + inQuotes(lower) + " files with the extension in small letters only";
    return "Tessaly opens sound banks (.sf2, .dls), EXS instruments (.exs), instrument folders and MIDI "
           "files (.mid, .midi)";
}

std::string copyFailureReason(const OpenedItemImport& import) {
    if (!import.error) return "it could not be copied";
    const std::string failed = errorPath(*import.error);
    // EINVAL reported on the source itself is worded as an item of another kind; any other error
    // names the failed path and the system's text for its code.
    if (import.error->code == EINVAL && failed == import.source) return "it is neither a file nor a folder";
    return "it could not be copied (" + pathInItem(import, failed) + ": " +
           std::strerror(import.error->code) + ")";
}

std::string failureReason(const OpenedItemImport& import, const ImportLimits& limits) {
    switch (import.outcome) {
    case ImportOutcome::unsupported:
        return unsupportedReason(import);
    case ImportOutcome::notFound:
        return "it cannot be found";
    case ImportOutcome::protectedPath:
        return protectedPathReason(import);
    case ImportOutcome::nameClash:
        return "Documents already holds an item of that name";
    case ImportOutcome::tooLarge:
        return "it holds " + byteCountText(import.measure.bytes) + ", more than the " +
               byteCountText(limits.maximumBytes) + " Tessaly takes in";
    case ImportOutcome::tooManyEntries:
        return "it holds more than " + countText(limits.maximumEntries) + " files and folders";
    case ImportOutcome::tooDeep:
        return "its folders nest more than " + std::to_string(limits.maximumDepth) + " deep";
    case ImportOutcome::notEnoughSpace:
        // The free space is known only when the capacity lookup returned a value.
        if (import.available)
            return "it needs " + byteCountText(import.measure.bytes) +
                   " and the disk holding Documents has " + byteCountText(*import.available) + " free";
        return "the disk holding Documents is full";
    case ImportOutcome::documentsReadOnly:
        return "the Documents folder (" + FileUtils::documentsDirectory() + ") cannot be written";
    case ImportOutcome::copyFailed:
        return copyFailureReason(import);
    case ImportOutcome::pending:
    case ImportOutcome::imported:
        break;
    }
    return {};
}

void classifyCopyFailure(OpenedItemImport& import, const foundation::Error& error) {
    import.error = error;
    const int code = error.code;
    // Order matters: an existing destination beats the other codes, and an unwritable path counts
    // against Documents only when it lies inside Documents; anything else is a plain copy failure.
    if (code == EEXIST && errorPath(error) == import.destination)
        import.outcome = ImportOutcome::nameClash;
    else if (isDiskFull(code))
        import.outcome = ImportOutcome::notEnoughSpace;
    else if (isUnwritable(code) && isWithin(errorPath(error), canonicalDocuments()))
        import.outcome = ImportOutcome::documentsReadOnly;
    else
        import.outcome = ImportOutcome::copyFailed;
}

} // namespace

// Free space is looked up through the file system's capacity query unless a caller replaces it.
ImportLimits::ImportLimits() : availableCapacity(foundation::files::availableCapacity) {}

bool OpenedItemImport::refused() const {
    // These are the outcomes planImport can decide; the others come from carrying the import out.
    return outcome == ImportOutcome::unsupported || outcome == ImportOutcome::notFound ||
           outcome == ImportOutcome::protectedPath;
}

OpenedItemKind openedItemKind(const std::string& path) {
    std::error_code ec;
    // Any folder counts as an instrument, whatever its name; a file counts only by an exact,
    // small-letter extension.
    if (fs::is_directory(path, ec)) return OpenedItemKind::instrument;
    std::string extension = fs::path(path).extension().string();
    if (contains(instrumentExtensions, extension)) return OpenedItemKind::instrument;
    if (contains(midiExtensions, extension)) return OpenedItemKind::midiFile;
    return OpenedItemKind::unsupported;
}

std::string inboxPath() {
    return (fs::path(FileUtils::documentsDirectory()) / inboxFolderName).string();
}

std::vector<std::string> inboxItems() {
    return FileUtils::contentsOfDirectory(inboxPath());
}

void removeInboxIfEmpty() {
    auto left = foundation::files::contentsOfDirectory(inboxPath());
    // The Inbox is removed only when its listing succeeded and was empty, so an unreadable Inbox
    // is left alone.
    if (left && left->empty()) foundation::files::removeItem(inboxPath());
}

OpenedItemImport planImport(const std::string& path) {
    OpenedItemImport import;
    fs::path given = givenPath(path);
    import.name = given.filename().empty() ? given.string() : given.filename().string();
    const fs::path documents = canonicalDocuments();
    const fs::path inbox = documents / inboxFolderName;
    const auto opened = canonicalItemPath(path);
    if (opened) {
        import.opened = opened->string();
        import.fromInbox = opened->parent_path() == inbox;
    }
    import.kind = openedItemKind(path);
    if (import.kind == OpenedItemKind::unsupported) {
        import.outcome = ImportOutcome::unsupported;
        return import;
    }
    std::error_code ec;
    // Unlike opened, source follows links all the way, so a link to a protected folder is judged
    // by its target.
    fs::path source = fs::canonical(given, ec);
    if (ec) {
        import.outcome = ImportOutcome::notFound;
        return import;
    }
    import.source = source.string();
    // The Inbox itself is not counted as inside it, so opening the Inbox is refused as protected.
    const bool inInbox = isWithin(source, inbox) && source != inbox;
    // Refused when the item's folder cannot be resolved, when the item holds Documents, or when it
    // lies in Documents anywhere but the Inbox.
    if (!opened || isWithin(documents, source) || (isWithin(source, documents) && !inInbox)) {
        import.outcome = ImportOutcome::protectedPath;
        return import;
    }
    fs::path name = opened->filename();
    // .midi becomes .mid, so a copy of "Song.midi" lands as "Song.mid".
    if (import.kind == OpenedItemKind::midiFile && name.extension() == longMidiExtension)
        name.replace_extension(midiExtension);
    import.destination = (documents / name).string();
    // The outcome is left untouched here, and carryOutImport goes on only while it is pending.
    return import;
}

void carryOutImport(OpenedItemImport& import, const ImportLimits& limits) {
    if (import.outcome != ImportOutcome::pending) return;
    std::error_code ec;
    // symlink_status sees a link at the destination even when its target is missing, so a dangling
    // link is a name clash too.
    if (fs::exists(fs::symlink_status(import.destination, ec))) {
        import.outcome = ImportOutcome::nameClash;
        return;
    }
    foundation::Error error;
    auto measure =
        foundation::files::measureItem(import.source, limits.maximumEntries, limits.maximumDepth, &error);
    if (!measure) {
        // A failed measurement is worded like a failed copy.
        classifyCopyFailure(import, error);
        return;
    }
    import.measure = *measure;
    if (measure->stoppedEarly) {
        import.outcome =
            measure->entries > limits.maximumEntries ? ImportOutcome::tooManyEntries : ImportOutcome::tooDeep;
        return;
    }
    if (measure->bytes > limits.maximumBytes) {
        import.outcome = ImportOutcome::tooLarge;
        return;
    }
    if (limits.availableCapacity) import.available = limits.availableCapacity(canonicalDocuments().string());
    // The margin keeps headroom: with 1 GB free and a 50 MB margin, a 980 MB item is refused.
    if (import.available && measure->bytes + limits.freeSpaceMargin > *import.available) {
        import.outcome = ImportOutcome::notEnoughSpace;
        return;
    }
    if (auto failure = foundation::files::copyItem(import.source, import.destination)) {
        classifyCopyFailure(import, *failure);
        return;
    }
    import.outcome = ImportOutcome::imported;
    // An Inbox original goes only after a copy succeeded, and it is removed from the path as
    // opened.
    if (import.fromInbox) import.removedOriginal = !foundation::files::removeItem(import.opened);
}

OpenedItemImport importOpenedItem(const std::string& path, const ImportLimits& limits) {
    auto import = planImport(path);
    carryOutImport(import, limits);
    return import;
}

std::optional<std::string> importFailureMessage(const OpenedItemImport& import, const ImportLimits& limits) {
    if (import.outcome == ImportOutcome::imported || import.outcome == ImportOutcome::pending)
        return std::nullopt;
    std::string text = inQuotes(import.name) + " was not imported: " + failureReason(import, limits) + ".";
    // An item from the Inbox is not removed when its import fails.
    if (import.fromInbox) text += " It stays in the Inbox folder of Documents.";
    return text;
}

std::string importProgressMessage(const OpenedItemImport& import) {
    return "Importing " + inQuotes(import.name) + "\u2026";
}

std::string noInstrumentMessage(const OpenedItemImport& import) {
    return inQuotes(import.name) +
           " was copied to Documents, but no instrument was found in it: no sound bank, EXS instrument or "
           "sample files.";
}

std::string byteCountText(std::uint64_t bytes) {
    char text[32];
    // Below 1000 the count is exact, with the singular for 1 only.
    if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    if (bytes < 1'000'000)
        std::snprintf(text, sizeof text, "%.0f kB", double(bytes) / 1e3);
    else if (bytes < 1'000'000'000)
        std::snprintf(text, sizeof text, "%.0f MB", double(bytes) / 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / 1e9);
    std::string shown = text;
    // Only the GB form has a decimal: 2,000,000,000 prints "2.0 GB" and loses ".0" to become "2
    // GB", while 1,500,000,000 stays "1.5 GB".
    if (auto zero = shown.find(".0 "); zero != std::string::npos) shown.erase(zero, 2);
    return shown;
}

} // namespace tessaly
