#pragma once

#include "Sound/Engine/AmpEnvelopeParameters.h"
#include "Sound/Engine/EngineVoice.h"
#include "Sound/Engine/KeyedSampleBuffer.h"
#include "Sound/Engine/ModEnvelopeParameters.h"
#include "Sound/Engine/PedalKeyTracker.h"
#include "Sound/Engine/SampleSet.h"
#include "Sound/Engine/WaveTableOscillator.h"
#include "audio/RetirementStack.h"

#include <array>
#include <memory>
#include <vector>

namespace tessaly {

// The core sampler's internal block. The loading side owns the buffers being
// loaded and its own note-frequency table; the playing side (the render thread
// once rendering runs) owns the key map in force, the voices and the rest.
struct CoreSamplerData {
    static constexpr int voiceCount = 64;

    // Loading side.
    std::vector<std::shared_ptr<KeyedSampleBuffer>> sampleBuffers;
    std::array<float, 128> loadingNoteFrequencies{};

    // Playing side.
    SampleSet* sampleSet = nullptr;
    // Replaced sets that voices still play from; freed once no voice does.
    SampleSet* replacedSets = nullptr;
    AmpEnvelopeParameters ampEnvelopeParameters;
    ModEnvelopeParameters filterEnvelopeParameters;
    ModEnvelopeParameters pitchEnvelopeParameters;
    std::array<EngineVoice, voiceCount> voices;
    WaveTableOscillator globalLFO;
    PedalKeyTracker pedalTracker;
    std::array<float, 128> noteFrequencies{};

    // From the playing side to the loading side, to be freed there.
    audio::RetirementStack<SampleSet> retiredSets;
};

} // namespace tessaly
