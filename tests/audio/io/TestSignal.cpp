#include "TestSignal.h"

#include <numbers>
#include <random>

namespace audio::testing {

TemporaryFolder::TemporaryFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("tessaly-audio-io-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::vector<float>> makeTestSignal(int channelCount, int64_t frameCount, double sampleRate) {
    std::vector<std::vector<float>> channels(channelCount, std::vector<float>(frameCount));
    for (int c = 0; c < channelCount; ++c)
        for (int64_t i = 0; i < frameCount; ++i)
            channels[c][i] = static_cast<float>(
                testAmplitude(c) * std::sin(2.0 * std::numbers::pi * testFrequency(c) * i / sampleRate));
    return channels;
}

double rms(const std::vector<float>& samples, size_t begin, size_t end) {
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += double(samples[i]) * samples[i];
    return end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
}

double zeroCrossingFrequency(const std::vector<float>& samples, size_t begin, size_t end, double sampleRate) {
    int crossings = 0;
    for (size_t i = begin + 1; i < end; ++i)
        if ((samples[i - 1] < 0.0f) != (samples[i] < 0.0f)) ++crossings;
    return crossings / 2.0 / (double(end - begin) / sampleRate);
}

} // namespace audio::testing
