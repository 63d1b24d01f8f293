// Scans instrument libraries the way the chooser does and prints how long one scan takes, beside
// the floor: one plain walk of the same tree that lists every entry and reads nothing (no
// instrument is made, no descriptor read). The scan should stay a small multiple of the walk
// however the entries are arranged.
//   library.scan_ms.<tree>, library.ratio_vs_walk.<tree>
//   nested_300: 300 folders inside one another, a text file in each and a bank at the bottom
//   flat_2000: 2000 sample files lying directly in Documents, and 200 bank folders beside them

#include "Sound/InstrumentLibrary.h"
#include "Support/SystemUtils.h"
#include "foundation/FileManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void touch(const fs::path& file) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream(file) << "x";
}

void nested(const fs::path& documents) {
    fs::path folder = documents / "Deep";
    for (int level = 0; level < 300; ++level) {
        touch(folder / ("notes" + std::to_string(level) + ".txt"));
        folder /= "d";
    }
    touch(folder / "Bottom.sf2");
}

void flat(const fs::path& documents) {
    for (int note = 0; note < 2000; ++note)
        touch(documents / (std::to_string(note) + ".wav"));
    for (int bank = 0; bank < 200; ++bank)
        touch(documents / ("Bank" + std::to_string(bank)) / "bank.sf2");
}

// The median of five runs, in milliseconds.
double medianMilliseconds(const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        auto start = Clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[2];
}

} // namespace

int main() {
    char home[] = "/tmp/tessaly-bench-library-XXXXXX";
    if (!::mkdtemp(home)) return 1;
    ::setenv("TESSALY_HOME", home, 1);
    const std::pair<const char*, void (*)(const fs::path&)> trees[] = {{"nested_300", nested},
                                                                       {"flat_2000", flat}};
    for (const auto& [name, build] : trees) {
        std::error_code ec;
        fs::remove_all(fs::path(home) / "Documents", ec);
        tessaly::resetDocumentsPath();
        const std::string documents = tessaly::documentsPath();
        build(documents);
        std::size_t found = 0;
        const double scan = medianMilliseconds([&] { found = tessaly::availableInstruments().size(); });
        const double walk = medianMilliseconds([&] { foundation::files::subpathsOfDirectory(documents); });
        std::printf("library.scan_ms.%s: %.1f ms\n", name, scan);
        std::printf("library.ratio_vs_walk.%s: %.1f x\n", name, walk > 0 ? scan / walk : 0.0);
        if (found == 0) std::fprintf(stderr, "bench_library: %s found no instrument\n", name);
    }
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
