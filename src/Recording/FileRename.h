#pragma once

#include <string>
#include <system_error>

namespace tessaly {

// Renames a file unless something already has the new name (then: file_exists), in one step
// that no other writer can get between.
std::error_code renameWithoutReplacing(const std::string& from, const std::string& to);

} // namespace tessaly
