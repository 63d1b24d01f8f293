/*
 * Implements the file module mostly with the error_code overloads of std::filesystem, turning each
 * failure into an Error through makeError or errnoError. Reads go through readFile and readToEnd,
 * with the size limit checked both before and during reading. writeFileAtomically builds a
 * temporary file beside the target, syncs it, renames it into place and then syncs the folder.
 * moveItem rests on renameWithoutReplacing, and subpathsOfDirectory flattens the walk that
 * folderTree does.
 */
#include "foundation/FileManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "foundation/FolderTree.h"
#include "foundation/Path.h"

namespace foundation::files {

namespace fs = std::filesystem;

namespace {

// Each error carries the path under the "path" user-info key and ec's numeric value as its code;
// the message ends with the system's text for that code.
Error makeError(const std::error_code& ec, const std::string& path) {
    return Error{errorDomain,
                 ec.value(),
                 {{"path", path}},
                 "The operation on \"" + path + "\" could not be completed. " + ec.message()};
}

bool syncDirectory(const std::string& dir) {
    // An empty folder name stands for the working folder; syncing the folder makes a rename inside
    // it durable.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

Error errnoError(int err, const std::string& path) {
    return makeError(std::error_code(err, std::generic_category()), path);
}

bool fileExists(const std::string& path, bool* isDirectory) {
    std::error_code ec;
    auto status = fs::status(path, ec);
    // A broken symbolic link and a failed status both count as not existing.
    bool exists = !ec && fs::exists(status);
    if (isDirectory) *isDirectory = exists && fs::is_directory(status);
    return exists;
}

bool isDirectory(const std::string& path) {
    bool directory = false;
    return fileExists(path, &directory) && directory;
}

std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path, Error* error) {
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    std::vector<std::string> names;
    // increment(ec) is used instead of ++ so a failure mid-listing ends the loop with ec set
    // rather than throwing.
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    // Any error, whether at open or part way through, discards the partial list.
    if (ec) {
        if (error) *error = makeError(ec, path);
        return std::nullopt;
    }
    // std::string compares bytewise, which gives the stable order the header promises.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::vector<std::string>> subpathsOfDirectory(const std::string& path) {
    auto tree = folderTree(path);
    if (!tree) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(tree->size());
    for (auto& entry : *tree)
        out.push_back(std::move(entry.path));
    return out;
}

std::optional<std::uint64_t> availableCapacity(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
    // f_bavail counts blocks free to unprivileged users in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000. Both are widened to 64 bits before multiplying.
    return std::uint64_t(info.f_bavail) * std::uint64_t(info.f_frsize);
}

std::string absolutePath(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    std::error_code ec;
    auto absolute = fs::absolute(path, ec);
    // lexically_normal folds "." and ".." by text alone, without touching the disk: "a/../b" in
    // "/home/u" gives "/home/u/b".
    return ec ? path : path::standardized(absolute.lexically_normal().string());
}

std::string resolvingSymbolicLinks(const std::string& path) {
    std::error_code ec;
    // weakly_canonical resolves the existing leading part and appends the rest as written.
    auto resolved = fs::weakly_canonical(path, ec);
    return ec ? path : resolved.string();
}

std::optional<Error> createDirectory(const std::string& path, bool withIntermediateDirectories) {
    std::error_code ec;
    if (withIntermediateDirectories) {
        fs::create_directories(path, ec);
        // If something other than a folder is at the path after a successful call, it is reported
        // as not_a_directory.
        if (!ec && !isDirectory(path)) ec = std::make_error_code(std::errc::not_a_directory);
    } else {
        fs::create_directory(path, ec);
        // If something other than a folder is at the path after a successful call, it is reported
        // as file_exists.
        if (!ec && !isDirectory(path)) ec = std::make_error_code(std::errc::file_exists);
    }
    if (ec) return makeError(ec, path);
    return std::nullopt;
}

std::optional<Error> removeItem(const std::string& path) {
    std::error_code ec;
    auto removed = fs::remove_all(path, ec);
    if (ec) return makeError(ec, path);
    // remove_all returns how many entries it removed; 0 means nothing was there, which is reported
    // as ENOENT.
    if (removed == 0) return errnoError(ENOENT, path);
    return std::nullopt;
}

std::optional<Error> moveItem(const std::string& from, const std::string& to) {
    const auto ec = renameWithoutReplacing(from, to);
    // A taken destination is reported against `to`; any other failure is reported against `from`.
    if (ec == std::errc::file_exists) return errnoError(EEXIST, to);
    if (ec) return makeError(ec, from);
    return std::nullopt;
}

std::error_code renameWithoutReplacing(const std::string& from, const std::string& to) {
    // RENAME_NOREPLACE makes the kernel refuse an existing target with EEXIST.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    // A file system without the no-replace rename: a hard link fails just as well when the
    // name is taken.
    if (errno == EINVAL || errno == ENOSYS) {
        // EEXIST from link compares equal to errc::file_exists, so moveItem reports it the same
        // way as a refused renameat2.
        if (::link(from.c_str(), to.c_str()) != 0) return {errno, std::generic_category()};
        ::unlink(from.c_str());
        return {};
    }
    return {errno, std::generic_category()};
}

int readToEnd(int descriptor, std::size_t maximumSize, std::string& content) {
    char buffer[65536];
    while (true) {
        auto n = ::read(descriptor, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        // Checked before appending, so content never grows past maximumSize; what was read earlier
        // stays in content.
        if (content.size() + static_cast<std::size_t>(n) > maximumSize) return EFBIG;
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

std::optional<std::string> readFile(const std::string& path, Error* error, std::size_t maximumSize) {
    auto failed = [&](int err) -> std::optional<std::string> {
        if (error) *error = errnoError(err, path);
        return std::nullopt;
    };
    // Not blocking on open, so a pipe or a device cannot hold the caller; only plain files are read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return failed(errno);
    struct stat info {};
    // The order of checks decides the error: a folder gives EISDIR, a pipe or device EINVAL, and a
    // plain file over the limit EFBIG before any byte is read.
    int err = ::fstat(fd, &info) != 0                                   ? errno
              : S_ISDIR(info.st_mode)                                   ? EISDIR
              : !S_ISREG(info.st_mode)                                  ? EINVAL
              : static_cast<std::uintmax_t>(info.st_size) > maximumSize ? EFBIG
                                                                        : 0;
    if (err != 0) {
        ::close(fd);
        return failed(err);
    }
    // The file may have grown since it was measured: the limit holds while reading too.
    std::string content;
    err = readToEnd(fd, maximumSize, content);
    ::close(fd);
    if (err != 0) return failed(err);
    return content;
}

std::optional<Error> writeFileAtomically(const std::string& path, const std::string& data) {
    std::string dir = path::deletingLastPathComponent(path);
    // Appended piece by piece: GCC 12 mistakes `"." + name + ...` for an overlapping copy.
    std::string tempName = ".";
    // "notes.txt" gets the temporary name ".notes.txt.XXXXXX" in the same folder, so the final
    // rename stays on one file system.
    tempName += path::lastPathComponent(path);
    tempName += ".XXXXXX";
    std::string temp = path::appendingPathComponent(dir, tempName);
    // mkstemp overwrites the X's in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return errnoError(errno, path);
    ::fchmod(fd, 0644);
    std::string tempPath(name.data());
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tempPath.c_str());
        return errnoError(err, path);
    };
    for (size_t written = 0; written < data.size();) {
        auto n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            // A write interrupted by a signal is retried at the same offset.
            if (errno == EINTR) continue;
            return fail(errno);
        }
        written += static_cast<size_t>(n);
    }
    // The data reaches the disk before the rename, so the new name never points at content that
    // was not written.
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tempPath.c_str());
        return errnoError(err, path);
    }
    // rename replaces the destination in one step, so a reader sees either the old file or the new
    // one.
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tempPath.c_str());
        return errnoError(err, path);
    }
    // The result is not checked: the new content is already in place under its name.
    syncDirectory(dir);
    return std::nullopt;
}

} // namespace foundation::files
