#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace audio::testing {

// A scratch folder removed with its content when the test ends.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::filesystem::path file(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Channel c of the test signal: a sine of 440 * (c + 1) Hz at amplitude 0.5 / (c + 1),
// so that each channel can be told apart by pitch and level.
inline double testFrequency(int channel) {
    return 440.0 * (channel + 1);
}
inline double testAmplitude(int channel) {
    return 0.5 / (channel + 1);
}
std::vector<std::vector<float>> makeTestSignal(int channelCount, int64_t frameCount, double sampleRate);

// Root mean square and zero-crossing frequency of samples [begin, end).
double rms(const std::vector<float>& samples, size_t begin, size_t end);
double zeroCrossingFrequency(const std::vector<float>& samples, size_t begin, size_t end, double sampleRate);

} // namespace audio::testing
