// Scans instrument libraries the way the chooser does and prints how long one scan takes, beside
// the floor: a plain walk of the same tree by the C library (nftw, links not followed), which
// lists and examines every entry and reads nothing (no instrument is made, no descriptor read).
// The scan should stay a small multiple of the walk however the entries are arranged, and both
// grow with the number of entries, not with the depth of the folders.
//   library.scan_ms.<tree>, library.scan_ratio_vs_plain_walk.<tree>
//   nested_300: 300 folders inside one another, a text file in each and a bank at the bottom
//   deep_1200: the same, 1200 folders deep (paths of about 2,500 characters)
//   flat_2000: 2000 sample files lying directly in Documents, and 200 bank folders beside them

#include "Sound/InstrumentLibrary.h"
#include "Support/SystemUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void touch(const fs::path& file) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream(file) << "x";
}

// Made relative to each folder in turn: a full path per call would make building the tree itself
// grow with the square of its depth.
void nestedFolders(const fs::path& documents, int levels) {
    int folder = ::open(documents.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level <= levels && folder >= 0; ++level) {
        const char* name = level == 0 ? "Deep" : "d";
        ::mkdirat(folder, name, 0755);
        int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = inner;
        if (folder < 0) break;
        std::string file = level == levels ? "Bottom.sf2" : "notes" + std::to_string(level) + ".txt";
        int written = ::openat(folder, file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (written >= 0) {
            [[maybe_unused]] auto bytes = ::write(written, "x", 1);
            ::close(written);
        }
    }
    if (folder >= 0) ::close(folder);
}

void nested(const fs::path& documents) {
    nestedFolders(documents, 300);
}

void deep(const fs::path& documents) {
    nestedFolders(documents, 1200);
}

void flat(const fs::path& documents) {
    for (int note = 0; note < 2000; ++note)
        touch(documents / (std::to_string(note) + ".wav"));
    for (int bank = 0; bank < 200; ++bank)
        touch(documents / ("Bank" + std::to_string(bank)) / "bank.sf2");
}

std::size_t walked = 0;

int countEntry(const char*, const struct stat*, int, struct FTW*) {
    ++walked;
    return 0;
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
    const std::pair<const char*, void (*)(const fs::path&)> trees[] = {
        {"nested_300", nested}, {"deep_1200", deep}, {"flat_2000", flat}};
    for (const auto& [name, build] : trees) {
        std::error_code ec;
        fs::remove_all(fs::path(home) / "Documents", ec);
        tessaly::resetDocumentsPath();
        const std::string documents = tessaly::documentsPath();
        build(documents);
        std::size_t found = 0;
        const double scan = medianMilliseconds([&] { found = tessaly::availableInstruments().size(); });
        const double walk = medianMilliseconds([&] {
            walked = 0;
            ::nftw(documents.c_str(), countEntry, 64, FTW_PHYS);
        });
        std::printf("library.scan_ms.%s: %.1f ms\n", name, scan);
        std::printf("library.scan_ratio_vs_plain_walk.%s: %.2f x (walk %.1f ms, %zu entries)\n", name,
                    walk > 0 ? scan / walk : 0.0, walk, walked);
        if (found == 0) std::fprintf(stderr, "bench_library: %s found no instrument\n", name);
    }
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
