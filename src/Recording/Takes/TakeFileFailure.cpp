/*
 * Maps a file error, by its portable error condition, to fixed wording for denied access,
 * read-only or full disks, a missing folder or an invalid name; other errors keep the system's
 * message.
 */
#include "Recording/Takes/TakeFileFailure.h"

#include <cerrno>

namespace tessaly {

std::string takeFileFailureReason(const std::error_code& error) {
    switch (error.default_error_condition().value()) {
    case EACCES:
    case EPERM:
        return "the Documents folder is not writable";
    case EROFS:
        return "the disk is read-only";
    case ENOSPC:
    case EDQUOT:
        return "the disk is full";
    case ENOENT:
        return "the Documents folder is missing";
    case EINVAL:
        return "that name cannot name a file";
    default:
        return error.message();
    }
}

} // namespace tessaly
