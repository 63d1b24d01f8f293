#pragma once

// The machine's own unsteadiness, printed beside frame figures: 600 runs of a fixed memory copy
// that takes about as long as a median frame, timed as the frames are. Its p99 above its median is
// what the machine adds to any frame, whatever the frame does.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

inline void printSteadyCopy(const std::string& prefix, double medianFrameMs) {
    auto percentile = [](std::vector<double> v, double q) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
    };
    std::vector<unsigned char> from(size_t(8) << 20, 1), to(from.size());
    auto once = [&] {
        auto t0 = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), from.size());
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    std::vector<double> single;
    for (int i = 0; i < 20; ++i)
        single.push_back(once());
    int copies = std::max(1, int(std::lround(medianFrameMs / percentile(single, 0.5))));
    std::vector<double> ms;
    for (int f = 0; f < 600; ++f) {
        double total = 0;
        for (int i = 0; i < copies; ++i)
            total += once();
        ms.push_back(total);
    }
    std::printf("%s.machine.steady_copy_ms.median: %.3f ms\n", prefix.c_str(), percentile(ms, 0.5));
    std::printf("%s.machine.steady_copy_ms.p99: %.3f ms (a fixed copy as long as a median frame: the "
                "machine's own spread)\n",
                prefix.c_str(), percentile(ms, 0.99));
}

} // namespace bench
