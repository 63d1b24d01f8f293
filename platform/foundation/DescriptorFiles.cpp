/*
 * Descriptor-level helpers: writeAll and copyContents move bytes and retry calls interrupted by a
 * signal, while entryNames and removeAt work relative to an open folder descriptor. removeAt lists
 * a folder with entryNames and calls itself on each child, so a tree is emptied depth first before
 * the folder itself is removed.
 */
#include "foundation/DescriptorFiles.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace foundation::files {

int writeAll(int descriptor, const char* data, std::size_t size) {
    // A short write is normal on pipes and sockets; the loop resumes at the offset written so far.
    for (std::size_t written = 0; written < size;) {
        auto n = ::write(descriptor, data + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

int copyContents(int input, int output, bool* writeFailed) {
    char buffer[65536];
    while (true) {
        auto n = ::read(input, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        // writeFailed is only ever set to true, so the caller must start it at false.
        if (int err = writeAll(output, buffer, static_cast<std::size_t>(n)); err != 0) {
            if (writeFailed) *writeFailed = true;
            return err;
        }
    }
}

int entryNames(int folder, std::vector<std::string>& names) {
    // fdopendir takes over the descriptor it gets and closedir closes it, so a duplicate is listed
    // to leave the caller's descriptor open.
    int listed = ::dup(folder);
    if (listed < 0) return errno;
    DIR* listing = ::fdopendir(listed);
    if (!listing) {
        int err = errno;
        ::close(listed);
        return err;
    }
    // readdir returns null both at the end and on error; clearing errno first tells the two apart.
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    int err = errno;
    ::closedir(listing);
    return err;
}

int removeAt(int parent, const std::string& name) {
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW makes a link describe itself, so a link to a folder is unlinked, not
    // entered.
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISDIR(info.st_mode)) return ::unlinkat(parent, name.c_str(), 0) == 0 ? 0 : errno;
    // O_NOFOLLOW refuses a link that took the name's place after the check above.
    int folder = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return errno;
    std::vector<std::string> names;
    int err = entryNames(folder, names);
    // Goes on after a failed child and keeps the first error; the folder is removed only when
    // every child went.
    for (const auto& child : names)
        if (int failed = removeAt(folder, child); failed != 0 && err == 0) err = failed;
    ::close(folder);
    if (err != 0) return err;
    return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

} // namespace foundation::files
