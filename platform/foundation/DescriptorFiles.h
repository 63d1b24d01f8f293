#pragma once

#include <cstddef>
#include <string>
#include <vector>

// File work through open folder descriptors, so that a name is looked up in the folder that was
// opened, never through a symbolic link. Each returns 0 or the errno of the failure.
namespace foundation::files {

// Writes the whole buffer, going on after interruptions.
int writeAll(int descriptor, const char* data, std::size_t size);
// Copies what is left to read of `input` to `output`; `writeFailed` tells which side failed.
int copyContents(int input, int output, bool* writeFailed = nullptr);
// Adds the names of the open folder's entries ("." and ".." left out); the descriptor stays open.
int entryNames(int folder, std::vector<std::string>& names);
// Removes the entry `name` of the folder without following links; a real folder with
// everything in it. Nothing there is no failure.
int removeAt(int folder, const std::string& name);

} // namespace foundation::files
