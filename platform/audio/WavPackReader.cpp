/*
 * Decodes a WavPack file in one pass through the wavpack library. It opens the file, checks the
 * stream's format and size, unpacks every frame as 32-bit integers and converts them to floats.
 * Any failure returns nothing, and the context is closed on every path by its unique_ptr deleter.
 */
#include "audio/WavPackReader.h"

#include <wavpack/wavpack.h>

#include <cstring>
#include <memory>
#include <new>

namespace audio {

namespace {
struct ContextCloser {
    void operator()(WavpackContext* context) const { WavpackCloseFile(context); }
};
} // namespace

std::optional<WavPackReader::Contents> WavPackReader::read(const std::string& path) {
    char error[128] = {};
    std::unique_ptr<WavpackContext, ContextCloser> context(
        WavpackOpenFileInput(path.c_str(), error, OPEN_NORMALIZE, 0));
    if (!context) return std::nullopt;

    Contents contents;
    contents.sampleRate = WavpackGetSampleRate(context.get());
    contents.channelCount = WavpackGetNumChannels(context.get());
    contents.frameCount = WavpackGetNumSamples64(context.get());
    const int bytesPerSample = WavpackGetBytesPerSample(context.get());
    const bool isFloat = (WavpackGetMode(context.get()) & MODE_FLOAT) != 0;
    // At most four bytes per sample are accepted, since the samples are unpacked into int32_t.
    if (contents.sampleRate <= 0.0 || contents.channelCount <= 0 || contents.frameCount <= 0 ||
        bytesPerSample <= 0 || bytesPerSample > 4) {
        return std::nullopt;
    }
    const int64_t total = contents.frameCount * contents.channelCount;
    if (contents.frameCount > maximumSamples || total > maximumSamples) return std::nullopt;

    std::vector<int32_t> raw;
    try {
        // A failed allocation returns nothing instead of letting the exception escape.
        raw.resize(static_cast<size_t>(total));
        contents.samples.resize(static_cast<size_t>(total));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    const uint32_t unpacked =
        WavpackUnpackSamples(context.get(), raw.data(), static_cast<uint32_t>(contents.frameCount));
    if (unpacked != static_cast<uint32_t>(contents.frameCount)) return std::nullopt;

    // Integer samples are divided by 2 raised to (bits − 1): at 16 bits the scale is 1/32768, so
    // 16384 becomes 0.5.
    const float scale = 1.0f / static_cast<float>(int64_t{1} << (bytesPerSample * 8 - 1));
    for (size_t i = 0; i < raw.size(); ++i) {
        if (isFloat) {
            // Float samples arrive as raw float bits in the int32_t slots and are copied out
            // unchanged.
            std::memcpy(&contents.samples[i], &raw[i], sizeof(float));
        } else {
            contents.samples[i] = static_cast<float>(raw[i]) * scale;
        }
    }
    return contents;
}

} // namespace audio
