#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/Error.h"

// File-system queries and changes. Failures come back as an Error, never as an exception.
// Listings are sorted bytewise so every run sees the same order.
namespace foundation::files {

inline constexpr const char* errorDomain = "foundation.files";

// True when something exists at the path (symbolic links followed).
bool fileExists(const std::string& path, bool* isDirectory = nullptr);
bool isDirectory(const std::string& path);

// Names of the folder's direct entries, hidden ones included; none when it cannot be listed.
std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path, Error* error = nullptr);
// Paths relative to the folder of every entry at any depth, each folder right before its
// contents. Symbolic links to folders are listed but not entered; unreadable folders are
// listed but their contents skipped. None when the folder itself cannot be listed.
std::optional<std::vector<std::string>> subpathsOfDirectory(const std::string& path);

std::optional<Error> createDirectory(const std::string& path, bool withIntermediateDirectories = true);
std::optional<Error> removeItem(const std::string& path);
// Copies a file or a folder tree; fails when something exists at the destination already.
std::optional<Error> copyItem(const std::string& from, const std::string& to);
std::optional<Error> moveItem(const std::string& from, const std::string& to);

std::optional<std::string> readFile(const std::string& path, Error* error = nullptr);
// Writes to a temporary file in the same folder, flushes it to disk and renames it over the
// destination, so a reader sees either the old or the new content, never a mix.
std::optional<Error> writeFileAtomically(const std::string& path, const std::string& data);

} // namespace foundation::files
