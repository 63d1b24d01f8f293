#include "Screens/App/OpenedFiles.h"

#include "Sound/FileUtils.h"

#include "foundation/FileManager.h"
#include "foundation/ItemCopy.h"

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

// The folder made canonical, the last component kept as it is. None when the folder cannot be
// resolved or the path names no item of its own ("/", ".", "..").
std::optional<fs::path> canonicalItemPath(const std::string& path) {
    fs::path given = fs::path(path).lexically_normal();
    if (given.filename().empty() && given.has_parent_path()) given = given.parent_path();
    fs::path name = given.filename();
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    std::error_code ec;
    fs::path folder = fs::canonical(fs::absolute(given, ec).parent_path(), ec);
    if (ec) return std::nullopt;
    return folder / name;
}

// Whether `inner` is `outer` or lies below it, component by component.
bool isWithin(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

fs::path canonicalOrSelf(const std::string& path) {
    std::error_code ec;
    fs::path resolved = fs::canonical(path, ec);
    return ec ? fs::path(path).lexically_normal() : resolved;
}

} // namespace

OpenedItemKind openedItemKind(const std::string& path) {
    std::error_code ec;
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
    if (left && left->empty()) foundation::files::removeItem(inboxPath());
}

OpenedItemImport importOpenedItem(const std::string& path) {
    OpenedItemImport result;
    result.kind = openedItemKind(path);
    if (result.kind == OpenedItemKind::unsupported) return result;
    auto item = canonicalItemPath(path);
    if (!item) return result;
    fs::path documents = canonicalOrSelf(FileUtils::documentsDirectory());
    fs::path inbox = documents / inboxFolderName;
    bool fromInbox = isWithin(*item, inbox) && *item != inbox;
    if (isWithin(documents, *item) || (isWithin(*item, documents) && !fromInbox)) return result;
    result.refused = false;

    fs::path name = item->filename();
    if (result.kind == OpenedItemKind::midiFile && name.extension() == longMidiExtension)
        name.replace_extension(midiExtension);
    result.destination = (documents / name).string();
    result.copyError = foundation::files::copyItem(item->string(), result.destination);
    if (!result.copyError && fromInbox)
        result.removedOriginal = !foundation::files::removeItem(item->string());
    return result;
}

} // namespace tessaly
