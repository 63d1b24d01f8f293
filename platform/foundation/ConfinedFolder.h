#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/Error.h"

namespace foundation::files {

// A folder reached from a trusted root through real folders only, for writing where a user's
// files live: no symbolic link is followed on the way down, nor when a file is written, read or
// removed inside it, and the folder's canonical path is checked to lie inside the root's. A link
// planted anywhere below the root therefore cannot send a write or a removal outside it.
class ConfinedFolder {
public:
    // root/components..., each component created (mode 0755) when missing and `create` is set.
    // None, with the reason in *error, when a component is a link or no folder, cannot be made,
    // or the folder does not lie inside the root.
    static std::optional<ConfinedFolder> open(const std::string& root,
                                              const std::vector<std::string>& components, bool create,
                                              Error* error = nullptr);
    // A folder inside this one, opened the same way.
    std::optional<ConfinedFolder> subfolder(const std::string& name, bool create,
                                            Error* error = nullptr) const;

    ConfinedFolder(ConfinedFolder&& other) noexcept;
    ConfinedFolder& operator=(ConfinedFolder&& other) noexcept;
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;
    ~ConfinedFolder();

    // The folder's path as it was reached (root and components joined).
    const std::string& path() const { return path_; }

    // Whether the entry is a plain file (a link to one is not).
    bool holdsFile(const std::string& name) const;
    // The content of the plain file `name`, up to maximumSize bytes; none when it is anything
    // else, is missing, or is longer.
    std::optional<std::string> readFile(const std::string& name, std::size_t maximumSize) const;
    // Writes a new file through a temporary one and renames it over `name` (replacing a link
    // itself, never the file it points at).
    std::optional<Error> writeFile(const std::string& name, std::span<const std::uint8_t> bytes) const;
    // Copies the plain file at `source` (any path; links on the way to it are fine) to `name`.
    std::optional<Error> copyFile(const std::string& source, const std::string& name) const;
    // Removes `name` and, when it is a real folder, everything in it; links are removed as links.
    // Nothing there is no error.
    std::optional<Error> removeItem(const std::string& name) const;
    // Gives the entry `name` (a link as a link) the name `newName`, which must not be taken.
    std::optional<Error> moveItem(const std::string& name, const std::string& newName) const;

private:
    ConfinedFolder(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {}
    std::optional<Error> writeWith(const std::string& name,
                                   const std::function<std::optional<Error>(int)>& fill) const;

    int descriptor_ = -1;
    std::string path_;
};

} // namespace foundation::files
