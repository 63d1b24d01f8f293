#include "foundation/Path.h"

namespace foundation::path {

std::string standardized(std::string_view path) {
    std::string result;
    result.reserve(path.size());
    for (char c : path) {
        if (c == '/' && !result.empty() && result.back() == '/') continue; // "a//b" is "a/b"
        result.push_back(c);
    }
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

std::string lastPathComponent(std::string_view path) {
    std::string p = standardized(path);
    if (p == "/") return p;
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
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
    if (c.front() == '/') c.erase(0, 1);
    if (p.back() != '/') p.push_back('/');
    return standardized(p + c);
}

} // namespace foundation::path
