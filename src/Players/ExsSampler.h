#pragma once

#include "audio/units/ExsInstrument.h"
#include "audio/units/SamplerUnitSource.h"

#include "foundation/Error.h"

#include <array>
#include <memory>
#include <string>

namespace tessaly {

class TSSampler;

// The error of an exs instrument none of whose samples could be read.
inline constexpr const char* exsSamplerErrorDomain = "ExsSampler";
inline constexpr int exsNoReadableSampleCode = 1;

// An exs instrument on the project's own sample-playback engine: every zone becomes one
// sample buffer (its key and velocity range within its group's, its root, tuning, loop,
// start and end), with the zone's and group's volume and pan applied to its data. Keys
// played only by one-shot zones ignore note-offs.
class ExsSampler final : public audio::SamplerUnitSource {
public:
    ~ExsSampler() override;

    // Reads the exs file and its samples (looked up as locateExsSample does). A file that
    // is no exs instrument, or one of which no sample can be read, fails with an error.
    static std::unique_ptr<ExsSampler> load(const std::string& path, const std::string& documentsPath,
                                            foundation::Error* error);

    bool prepare(double sampleRate, int maximumFramesToRender) override;
    void startNote(int note, int velocity) override;
    void stopNote(int note) override;
    void setTuning(double cents) override;
    void render(float* left, float* right, int frameCount) override;

    // Sample buffers handed to the engine (zones with a readable sample).
    int bufferCount() const { return bufferCount_; }
    // Floats of sample data held for the instrument; keys of one zone share theirs.
    int64_t loadedSampleValueCount() const;

private:
    explicit ExsSampler(std::shared_ptr<TSSampler> node);
    int loadZones(const audio::ExsInstrument& instrument, const std::string& path,
                  const std::string& documentsPath);

    std::shared_ptr<TSSampler> node_;
    int bufferCount_ = 0;
    // Keys whose every zone is one-shot: their note-offs are ignored, so the sample plays out.
    std::array<bool, 128> oneShotKey_{};
};

// Lets every sampler unit load exs instruments onto the engine; idempotent.
void registerExsSampler();

} // namespace tessaly
