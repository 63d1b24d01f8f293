#pragma once

#include <string>
#include <string_view>

// Path strings as the rest of the system expects them: a trailing "/" never counts as a component,
// and the extension is the text after the last dot of the last component.
namespace foundation::path {

std::string lastPathComponent(std::string_view path);
std::string pathExtension(std::string_view path);
std::string deletingPathExtension(std::string_view path);
std::string deletingLastPathComponent(std::string_view path);
std::string appendingPathComponent(std::string_view path, std::string_view component);
// The path with its trailing slashes removed (but "/" stays "/").
std::string standardized(std::string_view path);

} // namespace foundation::path
