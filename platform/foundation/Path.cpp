/*
 * Path string helpers that split, trim and join paths on "/". Each takes a string_view and returns
 * a new string. The editing ones run standardized first, so runs of slashes count as one and a
 * trailing slash is ignored, while lastPathComponent and pathExtension read the raw end of the
 * path instead.
 */
#include "foundation/Path.h"

namespace foundation::path {

namespace {

// Counted over the whole path rather than stopped at the first, so the loop vectorises: library
// scans ask about paths thousands of characters long.
bool hasDoubledSlash(std::string_view path) {
    std::size_t doubled = 0;
    for (std::size_t i = 1; i < path.size(); ++i)
        doubled += static_cast<std::size_t>((path[i] == '/') & (path[i - 1] == '/'));
    return doubled != 0;
}

} // namespace

std::string standardized(std::string_view path) {
    // Fast path: a copy as it is when there is nothing to collapse or strip, e.g. "a/b" or "/".
    if ((path.size() <= 1 || path.back() != '/') && !hasDoubledSlash(path)) return std::string(path);
    std::string result;
    result.reserve(path.size());
    for (char c : path) {
        if (c == '/' && !result.empty() && result.back() == '/') continue; // "a//b" is "a/b"
        result.push_back(c);
    }
    // Keeps a lone "/" so the root stays the root: "a//b/" becomes "a/b", "///" becomes "/".
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

// Only the end of the path is looked at, however long the path is.
std::string lastPathComponent(std::string_view path) {
    auto end = path.find_last_not_of('/');
    // Only slashes or nothing: "///" gives "/", "" gives "".
    if (end == std::string_view::npos) return path.empty() ? "" : "/";
    auto slash = path.rfind('/', end);
    // Example "/usr/lib/": end is 7, the slash before it is at 4, so the result is "lib".
    auto begin = slash == std::string_view::npos ? 0 : slash + 1;
    return std::string(path.substr(begin, end + 1 - begin));
}

std::string pathExtension(std::string_view path) {
    std::string last = lastPathComponent(path);
    if (last == "/") return "";
    auto dot = last.rfind('.');
    return dot == std::string::npos ? "" : last.substr(dot + 1);
}

std::string deletingPathExtension(std::string_view path) {
    std::string p = standardized(path);
    if (p == "/") return p;
    auto slash = p.rfind('/');
    auto dot = p.rfind('.');
    // A dot before the last slash belongs to a folder name, so "x.d/file" comes back whole.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return p;
    return p.substr(0, dot);
}

std::string deletingLastPathComponent(std::string_view path) {
    std::string p = standardized(path);
    if (p == "/") return p;
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

std::string appendingPathComponent(std::string_view path, std::string_view component) {
    std::string p = standardized(path);
    std::string c = standardized(component);
    if (p.empty()) return c;
    if (c.empty()) return p;
    // Example "/usr" and "/lib": the component loses its leading slash, one is added to the path,
    // and the result is "/usr/lib".
    if (c.front() == '/') c.erase(0, 1);
    if (p.back() != '/') p.push_back('/');
    return standardized(p + c);
}

} // namespace foundation::path
