#pragma once

#include <optional>
#include <string>

namespace foundation {

// The local path of a "file:" URI ("file:///home/a%20b.sf2", "file://localhost/..."), with
// its %XX escapes decoded; none for other URIs, other hosts and escapes that are not valid.
// Text that is not a URI at all is taken as a path as it stands.
std::optional<std::string> pathFromFileURL(const std::string& text);

} // namespace foundation
