#pragma once

#include <optional>
#include <string>

namespace foundation {

// The application's read-only resources: $TESSALY_BUNDLE when set, else <exe dir>/../resources.
class Bundle {
public:
    static std::string bundlePath();
    // The file <bundle>/<subdirectory>/<name>.<type> when it exists. An empty type means the
    // name is the whole file name.
    static std::optional<std::string> pathForResource(const std::string& name, const std::string& type,
                                                      const std::string& subdirectory = "");
};

} // namespace foundation
