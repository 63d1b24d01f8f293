#pragma once

#include <filesystem>
#include <string>
#include <system_error>

// The probe beside the running test (both are built into bin/), so that a copy of the tests
// runs the copy's probe; else the one this test was built with.
inline std::string probePath() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto beside = self.parent_path() / "tessaly-probe";
        if (std::filesystem::exists(beside, ec)) return beside.string();
    }
    return TESSALY_PROBE;
}
