/*
 * Measures and copies a user's file or folder through descriptors, opening each entry relative to
 * its parent folder so that links inside the tree are not followed. measureItem walks the tree
 * with measureFolder, adding bytes, entries and depth into one shared Measuring until a limit
 * stops it. copyItem first checks that the destination is free and removes any leftover partial
 * copy. It then builds the copy under partialCopyName with copyFolderInto or copyFileInto, and
 * renames it into place with renameWithoutReplacingAt; on any failure it removes the temporary.
 * Descriptor closes every descriptor when it leaves scope, early returns included.
 */
#include "foundation/ItemCopy.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/DescriptorFiles.h"
#include "foundation/FileManager.h"
#include "foundation/Path.h"

namespace foundation::files {

namespace {

// With O_NOFOLLOW, opening fails if a sub-folder was replaced by a symbolic link after fstatat
// looked at it.
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Not blocking on open, so a pipe put in place of a file cannot hold the copy.
constexpr int fileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// An open descriptor, closed when it goes.
class Descriptor {
public:
    // Takes ownership of the descriptor; a negative value from a failed open is kept so that
    // valid() can report it, and nothing is closed for it.
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    // Copying is deleted so that one descriptor is never closed twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return descriptor_; }
    bool valid() const { return descriptor_ >= 0; }

private:
    int descriptor_;
};

// State shared by every level of one measuring walk: the limits, the running totals, and the path
// of the entry that failed.
struct Measuring {
    std::uint64_t maximumEntries;
    int maximumDepth;
    ItemMeasure measure;
    std::string failedPath;
};

// Adds what lies in the open folder (at `depth`, its path `path`); the errno of a failure.
int measureFolder(int folder, const std::string& path, int depth, Measuring& m) {
    // If listing fails, this folder's own path is reported as the one that failed.
    std::vector<std::string> names;
    if (int err = entryNames(folder, names); err != 0) {
        m.failedPath = path;
        return err;
    }
    for (const auto& name : names) {
        // An entry is counted before it is examined. With maximumEntries 2, the third name sets
        // stoppedEarly and returns success with entries at 3.
        if (++m.measure.entries > m.maximumEntries) {
            m.measure.stoppedEarly = true;
            return 0;
        }
        struct stat info {};
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            m.failedPath = path::appendingPathComponent(path, name);
            return errno;
        }
        // Only regular files add bytes; links, pipes and devices count only as entries.
        if (S_ISREG(info.st_mode)) m.measure.bytes += static_cast<std::uint64_t>(info.st_size);
        if (!S_ISDIR(info.st_mode)) continue;
        // Depth counts sub-folder levels below the item: the item's own sub-folders are at depth
        // 1. With maximumDepth 0, the first sub-folder stops the walk.
        if (depth + 1 > m.maximumDepth) {
            m.measure.stoppedEarly = true;
            return 0;
        }
        m.measure.depth = std::max(m.measure.depth, depth + 1);
        std::string inner = path::appendingPathComponent(path, name);
        // The sub-folder is opened relative to the open folder, so no full path is resolved. The
        // recursion is bounded by maximumDepth.
        Descriptor sub(::openat(folder, name.c_str(), folderFlags));
        if (!sub.valid()) {
            m.failedPath = inner;
            return errno;
        }
        // After a stop, each level returns without looking at further names, so the totals cover
        // only what was seen before the limit.
        if (int err = measureFolder(sub.get(), inner, depth + 1, m); err != 0 || m.measure.stoppedEarly)
            return err;
    }
    return 0;
}

// Copies the open regular file to `name` in the open folder `into`.
std::optional<Error> copyFileInto(int input, const std::string& sourcePath, int into, const std::string& name,
                                  const std::string& destinationPath) {
    // O_EXCL makes the open fail if anything, a link included, already has the name, so an
    // existing item is never written over.
    Descriptor output(
        ::openat(into, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!output.valid()) return errnoError(errno, destinationPath);
    bool writeFailed = false;
    // The error names the destination when a write failed, and the source when a read failed.
    if (int err = copyContents(input, output.get(), &writeFailed); err != 0)
        return errnoError(err, writeFailed ? destinationPath : sourcePath);
    // The contents are flushed before success is returned, so copyItem's rename puts only flushed
    // data in place.
    if (::fsync(output.get()) != 0) return errnoError(errno, destinationPath);
    return std::nullopt;
}

// Copies the regular files and folders of the open folder `source` into the new folder `name`
// of `into`.
std::optional<Error> copyFolderInto(int source, const std::string& sourcePath, int into,
                                    const std::string& name, const std::string& destinationPath) {
    // The folder is created before its contents, so a later failure leaves a partial tree for
    // copyItem to remove.
    if (::mkdirat(into, name.c_str(), 0755) != 0) return errnoError(errno, destinationPath);
    Descriptor folder(::openat(into, name.c_str(), folderFlags));
    if (!folder.valid()) return errnoError(errno, destinationPath);
    std::vector<std::string> names;
    if (int err = entryNames(source, names); err != 0) return errnoError(err, sourcePath);
    for (const auto& entry : names) {
        const std::string from = path::appendingPathComponent(sourcePath, entry);
        const std::string to = path::appendingPathComponent(destinationPath, entry);
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW reports a link as a link, so links match neither branch below and
        // are left out.
        if (::fstatat(source, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errnoError(errno, from);
        if (S_ISDIR(info.st_mode)) {
            Descriptor sub(::openat(source, entry.c_str(), folderFlags));
            if (!sub.valid()) return errnoError(errno, from);
            // The recursion follows the depth of the source tree, and the first failure at any
            // level ends the whole copy.
            if (auto failure = copyFolderInto(sub.get(), from, folder.get(), entry, to)) return failure;
        } else if (S_ISREG(info.st_mode)) {
            Descriptor input(::openat(source, entry.c_str(), fileFlags));
            if (!input.valid()) return errnoError(errno, from);
            // What was opened must still be the regular file that was examined.
            struct stat opened {};
            // An entry whose type changed between fstatat and the open is skipped rather than
            // treated as a failure.
            if (::fstat(input.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
            if (auto failure = copyFileInto(input.get(), from, folder.get(), entry, to)) return failure;
        }
    }
    return std::nullopt;
}

// Renames within one folder unless the new name is taken.
int renameWithoutReplacingAt(int folder, const std::string& from, const std::string& to) {
    // RENAME_NOREPLACE checks and renames in one step, failing with EEXIST when `to` exists.
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the no-replace rename: look first, then rename.
    struct stat info {};
    if (::fstatat(folder, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

} // namespace

std::optional<ItemMeasure> measureItem(const std::string& path, std::uint64_t maximumEntries,
                                       int maximumDepth, Error* error) {
    // Stores the error for the failed path in *error when the caller passed one, and returns none.
    auto fail = [&](int err, const std::string& failed) -> std::optional<ItemMeasure> {
        if (error) *error = errnoError(err, failed);
        return std::nullopt;
    };
    // There is no O_NOFOLLOW here, so a link at `path` itself is followed; O_NONBLOCK keeps a pipe
    // from blocking the open.
    Descriptor item(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!item.valid()) return fail(errno, path);
    struct stat info {};
    if (::fstat(item.get(), &info) != 0) return fail(errno, path);
    // A regular file measures as its size, with no entries and depth 0.
    if (S_ISREG(info.st_mode)) return ItemMeasure{static_cast<std::uint64_t>(info.st_size), 0, 0, false};
    if (!S_ISDIR(info.st_mode)) return fail(EINVAL, path);
    Measuring m{maximumEntries, maximumDepth, {}, {}};
    // The path reported is the exact entry that failed, as recorded in m.failedPath, not the
    // item's own path.
    if (int err = measureFolder(item.get(), path, 0, m); err != 0) return fail(err, m.failedPath);
    return m.measure;
}

// For example, "song.sf2" gives ".song.sf2.partial", a hidden name beside the destination.
std::string partialCopyName(const std::string& name) {
    return "." + name + ".partial";
}

// The name must start with a dot and be longer than the suffix plus one character: ".partial" (8
// characters) is not one, ".x.partial" is.
bool isPartialCopyName(const std::string& name) {
    const std::string suffix = ".partial";
    return name.size() > suffix.size() + 1 && name.front() == '.' &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::optional<Error> copyItem(const std::string& from, const std::string& to) {
    const std::string parent = path::deletingLastPathComponent(to);
    const std::string name = path::lastPathComponent(to);
    // A bare name such as "out" has an empty parent, so the current folder is used.
    Descriptor into(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!into.valid()) return errnoError(errno, parent);
    struct stat existing {};
    // This check runs before anything is written; any entry, a dangling link included, counts as
    // existing.
    if (::fstatat(into.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return errnoError(EEXIST, to);
    Descriptor source(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!source.valid()) return errnoError(errno, from);
    struct stat info {};
    if (::fstat(source.get(), &info) != 0) return errnoError(errno, from);
    // Pipes, sockets and devices at `from` are refused with EINVAL.
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return errnoError(EINVAL, from);

    // A leftover of a copy that was cut short (the process ended) goes first.
    const std::string temporary = partialCopyName(name);
    // If the old temporary cannot be cleared, the copy stops before anything is written.
    if (int err = removeAt(into.get(), temporary); err != 0) return errnoError(err, to);
    auto failure = S_ISDIR(info.st_mode) ? copyFolderInto(source.get(), from, into.get(), temporary, to)
                                         : copyFileInto(source.get(), from, into.get(), temporary, to);
    // The rename happens only after a complete copy, so `to` appears whole or not at all.
    if (!failure)
        if (int err = renameWithoutReplacingAt(into.get(), temporary, name); err != 0)
            failure = errnoError(err, to);
    // The result of the clean-up is ignored, so the caller gets the original failure.
    if (failure) removeAt(into.get(), temporary);
    return failure;
}

} // namespace foundation::files
