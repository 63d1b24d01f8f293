/*
 * Confines file work to a folder below a trusted root by holding an open descriptor and acting
 * relative to it. open reaches the root with a plain open and walks each component through
 * subfolder, which uses openat with O_NOFOLLOW and O_DIRECTORY. It then checks the canonical path
 * the kernel reports against the root's. File operations take single plain names; writes fill a
 * temporary entry through writeWith and rename it over the target.
 */
#include "foundation/ConfinedFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "foundation/DescriptorFiles.h"
#include "foundation/FileManager.h"
#include "foundation/Path.h"

namespace foundation::files {

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// One path component that stays where it is named.
bool isPlainName(const std::string& name) {
    // Rejects empty, ".", "..", any '/' and an embedded NUL, so a name always denotes exactly one
    // entry of this folder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The folder's canonical path, from what the kernel holds for the open descriptor.
std::optional<std::string> canonicalPathOf(int descriptor) {
    std::error_code ec;
    // The /proc/self/fd entry is a link to the path the kernel holds for the descriptor; any error
    // reading it gives none.
    auto resolved = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), ec);
    if (ec) return std::nullopt;
    return resolved.string();
}

bool liesInside(const std::string& inner, const std::string& outer) {
    // Outside "/", the match must end at a separator: "/home/u/x" lies inside "/home/u", but
    // "/home/user" does not.
    if (outer == "/") return true;
    return inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                              inner[outer.size()] == '/');
}

int openFolderAt(int parent, const std::string& name, bool create) {
    int descriptor = ::openat(parent, name.c_str(), folderFlags);
    if (descriptor < 0 && errno == ENOENT && create) {
        // EEXIST is tolerated, so a folder that appeared between the openat and mkdirat calls is
        // opened instead; the second openat still refuses a link.
        if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) return -1;
        descriptor = ::openat(parent, name.c_str(), folderFlags);
    }
    return descriptor;
}

} // namespace

std::optional<ConfinedFolder> ConfinedFolder::open(const std::string& root,
                                                   const std::vector<std::string>& components, bool create,
                                                   Error* error) {
    auto fail = [&](int err, const std::string& path) -> std::optional<ConfinedFolder> {
        if (error) *error = errnoError(err, path);
        return std::nullopt;
    };
    // The root itself is trusted and may be reached through links.
    int rootDescriptor = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootDescriptor < 0) return fail(errno, root);
    auto rootCanonical = canonicalPathOf(rootDescriptor);
    // From here the folder owns rootDescriptor, so every later return closes it through the
    // destructor.
    ConfinedFolder folder(rootDescriptor, path::standardized(root));
    if (!rootCanonical) return fail(EACCES, root);
    for (const auto& component : components) {
        auto next = folder.subfolder(component, create, error);
        if (!next) return std::nullopt;
        // The move assignment closes the descriptor one level up, so only the deepest folder stays
        // open.
        folder = std::move(*next);
    }
    auto canonical = canonicalPathOf(folder.descriptor_);
    // A deepest folder outside the root's canonical path fails with EXDEV and is reported under
    // its joined path.
    if (!canonical || !liesInside(*canonical, *rootCanonical)) return fail(EXDEV, folder.path_);
    return folder;
}

std::optional<ConfinedFolder> ConfinedFolder::subfolder(const std::string& name, bool create,
                                                        Error* error) const {
    std::string path = path::appendingPathComponent(path_, name);
    if (!isPlainName(name)) {
        if (error) *error = errnoError(EINVAL, path);
        return std::nullopt;
    }
    int descriptor = openFolderAt(descriptor_, name, create);
    if (descriptor < 0) {
        // A link in the way reads as "too many levels of links" (ELOOP) or "not a folder".
        if (error) *error = errnoError(errno, path);
        return std::nullopt;
    }
    return ConfinedFolder(descriptor, path);
}

ConfinedFolder::ConfinedFolder(ConfinedFolder&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

ConfinedFolder& ConfinedFolder::operator=(ConfinedFolder&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

ConfinedFolder::~ConfinedFolder() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool ConfinedFolder::holdsFile(const std::string& name) const {
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW makes fstatat describe a link itself, so a link to a plain file does not
    // count as one.
    return isPlainName(name) && ::fstatat(descriptor_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode);
}

std::optional<std::string> ConfinedFolder::readFile(const std::string& name, std::size_t maximumSize) const {
    if (!holdsFile(name)) return std::nullopt;
    // O_NOFOLLOW makes the open fail if the entry became a link after holdsFile checked it; a
    // nonzero readToEnd result gives none.
    int descriptor = ::openat(descriptor_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    std::string content;
    int err = readToEnd(descriptor, maximumSize, content);
    ::close(descriptor);
    if (err != 0) return std::nullopt;
    return content;
}

std::optional<Error> ConfinedFolder::writeWith(const std::string& name,
                                               const std::function<std::optional<Error>(int)>& fill) const {
    std::string path = path::appendingPathComponent(path_, name);
    if (!isPlainName(name)) return errnoError(EINVAL, path);
    // For "song.mid" the temporary is ".song.mid.partial"; a leftover one is removed first so the
    // exclusive create below can succeed.
    const std::string temporary = "." + name + ".partial";
    if (int err = removeAt(descriptor_, temporary); err != 0) return errnoError(err, path);
    // O_CREAT with O_EXCL and O_NOFOLLOW only ever makes a new entry, never opening an existing
    // file or a link.
    int descriptor =
        ::openat(descriptor_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0) return errnoError(errno, path);
    // fill must leave the descriptor open; it is closed here, and a close error counts only when
    // fill has not already failed, so the first reason is kept.
    auto failure = fill(descriptor);
    if (::close(descriptor) != 0 && !failure) failure = errnoError(errno, path);
    if (!failure && ::renameat(descriptor_, temporary.c_str(), descriptor_, name.c_str()) != 0)
        failure = errnoError(errno, path);
    // After any failure the temporary is unlinked, so the name is left untouched or replaced whole
    // by renameat.
    if (failure) ::unlinkat(descriptor_, temporary.c_str(), 0);
    return failure;
}

std::optional<Error> ConfinedFolder::writeFile(const std::string& name,
                                               std::span<const std::uint8_t> bytes) const {
    return writeWith(name, [&](int descriptor) -> std::optional<Error> {
        if (int err = writeAll(descriptor, reinterpret_cast<const char*>(bytes.data()), bytes.size());
            err != 0)
            return errnoError(err, path::appendingPathComponent(path_, name));
        return std::nullopt;
    });
}

std::optional<Error> ConfinedFolder::copyFile(const std::string& source, const std::string& name) const {
    // The path to the source may pass through links; O_NONBLOCK keeps the open of a FIFO from
    // waiting for a writer, and fstat then rejects anything but a plain file with EINVAL.
    int input = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (input < 0) return errnoError(errno, source);
    struct stat info {};
    if (::fstat(input, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(input);
        return errnoError(EINVAL, source);
    }
    auto failure = writeWith(name, [&](int output) -> std::optional<Error> {
        bool writeFailed = false;
        if (int err = copyContents(input, output, &writeFailed); err != 0)
            return errnoError(err, writeFailed ? path::appendingPathComponent(path_, name) : source);
        return std::nullopt;
    });
    ::close(input);
    return failure;
}

std::optional<Error> ConfinedFolder::removeItem(const std::string& name) const {
    if (!isPlainName(name)) return errnoError(EINVAL, path::appendingPathComponent(path_, name));
    if (int err = removeAt(descriptor_, name); err != 0)
        return errnoError(err, path::appendingPathComponent(path_, name));
    return std::nullopt;
}

std::optional<Error> ConfinedFolder::moveItem(const std::string& name, const std::string& newName) const {
    for (const auto* part : {&name, &newName})
        if (!isPlainName(*part)) return errnoError(EINVAL, path::appendingPathComponent(path_, *part));
    struct stat info {};
    // An existing newName, even a link, stops the move with EEXIST, so renameat never replaces it.
    if (::fstatat(descriptor_, newName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return errnoError(EEXIST, path::appendingPathComponent(path_, newName));
    if (::renameat(descriptor_, name.c_str(), descriptor_, newName.c_str()) != 0)
        return errnoError(errno, path::appendingPathComponent(path_, name));
    return std::nullopt;
}

} // namespace foundation::files
