#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/Error.h"

// File-system queries and changes. Failures come back as an Error, never as an exception.
// Listings are sorted bytewise so every run sees the same order.
namespace foundation::files {

inline constexpr const char* errorDomain = "foundation.files";

// The error this module reports for a failed system call on `path`.
Error errnoError(int err, const std::string& path);
// Appends what is left to read of the open file to `content`: 0, or the errno of the failure
// (EFBIG once `content` would pass maximumSize bytes). The descriptor stays open.
int readToEnd(int descriptor, std::size_t maximumSize, std::string& content);

// True when something exists at the path (symbolic links followed).
bool fileExists(const std::string& path, bool* isDirectory = nullptr);
bool isDirectory(const std::string& path);

// Names of the folder's direct entries, hidden ones included; none when it cannot be listed.
std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path, Error* error = nullptr);
// Paths relative to the folder of every entry at any depth, each folder right before its
// contents. Symbolic links to folders are listed but not entered; unreadable folders are
// listed but their contents skipped. None when the folder itself cannot be listed.
std::optional<std::vector<std::string>> subpathsOfDirectory(const std::string& path);

// Bytes that an unprivileged writer may still put on the file system holding the path; none when
// it cannot be asked.
std::optional<std::uint64_t> availableCapacity(const std::string& path);

// The path made absolute against the working folder (not resolved any further); the path
// itself when the working folder cannot be found.
std::string absolutePath(const std::string& path);

// The path with every symbolic link resolved, as far as the path exists; the path itself when
// it cannot be resolved.
std::string resolvingSymbolicLinks(const std::string& path);

std::optional<Error> createDirectory(const std::string& path, bool withIntermediateDirectories = true);
std::optional<Error> removeItem(const std::string& path);
std::optional<Error> moveItem(const std::string& from, const std::string& to);

// Renames a file unless something already has the new name (then: file_exists), in one step
// that no other writer can get between.
std::error_code renameWithoutReplacing(const std::string& from, const std::string& to);

inline constexpr std::size_t unlimitedSize = static_cast<std::size_t>(-1);

// The whole content of a plain file; anything else (folder, pipe, device) is an error, and so
// is a file longer than maximumSize bytes (EFBIG), which is then not read at all.
std::optional<std::string> readFile(const std::string& path, Error* error = nullptr,
                                    std::size_t maximumSize = unlimitedSize);
// Writes to a temporary file in the same folder, flushes it to disk and renames it over the
// destination, so a reader sees either the old or the new content, never a mix.
std::optional<Error> writeFileAtomically(const std::string& path, const std::string& data);

} // namespace foundation::files
