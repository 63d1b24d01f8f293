#include "Recording/FileRename.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tessaly {

std::error_code renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    // A file system without the no-replace rename: a hard link fails just as well when the
    // name is taken.
    if (errno == EINVAL || errno == ENOSYS) {
        if (::link(from.c_str(), to.c_str()) != 0) return {errno, std::generic_category()};
        ::unlink(from.c_str());
        return {};
    }
    return {errno, std::generic_category()};
}

} // namespace tessaly
