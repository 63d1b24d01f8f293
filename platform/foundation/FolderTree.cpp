#include "foundation/FolderTree.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "foundation/FileManager.h"
#include "foundation/Log.h"
#include "foundation/Path.h"

namespace foundation::files {

namespace {

using Kind = FolderTreeEntry::Kind;

// Folders this many levels deep keep their descriptors open while their sub-folders are walked;
// deeper ones are closed and reached again through "..", so no depth runs out of descriptors.
constexpr std::size_t heldFolders = 32;

struct Child {
    std::string name;
    Kind kind;
};

struct Folder {
    std::vector<Child> children;
    std::size_t next = 0;
    std::string path;                    // relative to the root
    std::size_t entry = std::size_t(-1); // its own entry; none for the root
    int descriptor = -1;                 // -1 once closed
    dev_t device = 0;
    ino_t inode = 0;
};

int openFolderAt(int parent, const char* name) {
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

std::string fullPath(const std::string& root, const std::string& relative) {
    return relative.empty() ? root : path::appendingPathComponent(root, relative);
}

// What an entry is, from the type the listing gave and, for links and unknown types, a look
// relative to its folder. Sets `unexamined` when the entry itself cannot be looked at.
Kind kindOf(int folder, const char* name, unsigned char type, bool& unexamined) {
    if (type == DT_DIR) return Kind::folder;
    if (type != DT_LNK && type != DT_UNKNOWN) return Kind::file;
    struct stat status {};
    if (type == DT_UNKNOWN) {
        if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            unexamined = true;
            return Kind::missing;
        }
        if (S_ISDIR(status.st_mode)) return Kind::folder;
        if (!S_ISLNK(status.st_mode)) return Kind::file;
    }
    if (::fstatat(folder, name, &status, 0) != 0) return Kind::missing;
    return S_ISDIR(status.st_mode) ? Kind::folderLink : Kind::file;
}

// Room for the records of one read of a folder, aligned for them; one for the whole walk.
using ListingBuffer = std::vector<std::uint64_t>;

// Lists the open folder into `folder.children`, sorted by name; errno on failure, else 0.
int list(int descriptor, Folder& folder, const std::string& root, ListingBuffer& buffer) {
    for (;;) {
        ssize_t size = ::getdents64(descriptor, buffer.data(), buffer.size() * sizeof(std::uint64_t));
        if (size < 0) return errno;
        if (size == 0) break;
        const char* bytes = reinterpret_cast<const char*>(buffer.data());
        for (ssize_t at = 0; at < size;) {
            const auto* record = reinterpret_cast<const dirent64*>(bytes + at);
            at += record->d_reclen;
            std::string_view name = record->d_name;
            if (name == "." || name == "..") continue;
            bool unexamined = false;
            Kind kind = kindOf(descriptor, record->d_name, record->d_type, unexamined);
            if (unexamined)
                log("Skipping " + fullPath(root, path::appendingPathComponent(folder.path, name)) +
                    ", which cannot be examined: " + std::generic_category().message(errno));
            folder.children.push_back({std::string(name), kind});
        }
    }
    std::sort(folder.children.begin(), folder.children.end(),
              [](const Child& a, const Child& b) { return a.name < b.name; });
    return 0;
}

bool identify(int descriptor, Folder& folder) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return false;
    folder.device = status.st_dev;
    folder.inode = status.st_ino;
    return true;
}

bool isSameFolder(int descriptor, const Folder& folder) {
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && status.st_dev == folder.device &&
           status.st_ino == folder.inode;
}

// The descriptor of `parent` again, from its sub-folder's: through ".." and, when the folders
// were moved meanwhile, by its path. -1 when neither leads to the same folder.
int reopen(int child, const Folder& parent, const std::string& root) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int descriptor =
            attempt == 0 ? ::openat(child, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                         : ::open(fullPath(root, parent.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0) continue;
        if (isSameFolder(descriptor, parent)) return descriptor;
        ::close(descriptor);
    }
    return -1;
}

} // namespace

std::string_view FolderTreeEntry::name() const {
    std::string_view view = path;
    auto slash = view.rfind('/');
    return slash == std::string_view::npos ? view : view.substr(slash + 1);
}

std::optional<std::vector<FolderTreeEntry>> folderTree(const std::string& root) {
    int descriptor = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    ListingBuffer buffer(4096); // 32 kB
    std::vector<Folder> open(1);
    if (!identify(descriptor, open.back()) || list(descriptor, open.back(), root, buffer) != 0) {
        ::close(descriptor);
        return std::nullopt;
    }
    open.back().descriptor = descriptor;

    std::vector<FolderTreeEntry> entries;
    int current = descriptor; // the descriptor of the innermost open folder
    while (!open.empty()) {
        Folder& folder = open.back();
        if (folder.next == folder.children.size()) {
            if (folder.entry != std::size_t(-1)) entries[folder.entry].end = entries.size();
            int finished = current;
            open.pop_back();
            if (open.empty()) {
                ::close(finished);
                break;
            }
            Folder& parent = open.back();
            current = parent.descriptor >= 0 ? parent.descriptor : reopen(finished, parent, root);
            ::close(finished);
            if (current < 0) {
                log("Skipping the rest of " + fullPath(root, parent.path) +
                    ", which moved while it was read");
                parent.next = parent.children.size();
                parent.descriptor = -1;
            } else {
                parent.descriptor = current;
            }
            continue;
        }
        const Child& child = folder.children[folder.next++];
        const std::size_t index = entries.size();
        entries.push_back(
            {folder.path.empty() ? child.name : folder.path + "/" + child.name, child.kind, index + 1});
        if (child.kind != Kind::folder) continue;

        Folder inner;
        inner.path = entries[index].path;
        inner.entry = index;
        int opened = openFolderAt(current, child.name.c_str());
        int error = opened < 0 ? errno : 0;
        if (opened >= 0 && !identify(opened, inner)) error = errno;
        if (opened >= 0 && error == 0) error = list(opened, inner, root, buffer);
        if (error != 0) {
            if (opened >= 0) ::close(opened);
            log("Skipping a folder that cannot be read: " +
                errnoError(error, fullPath(root, inner.path)).localizedDescription);
            continue;
        }
        if (open.size() >= heldFolders) {
            ::close(folder.descriptor);
            folder.descriptor = -1;
        }
        inner.descriptor = opened;
        current = opened;
        open.push_back(std::move(inner));
    }
    return entries;
}

} // namespace foundation::files
