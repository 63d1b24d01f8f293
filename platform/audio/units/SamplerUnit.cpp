/*
 * Implements an audio node that plays notes through one loaded source, either a sound-bank program
 * or an instrument file made by a loader the application registers. Each load replaces the source,
 * and loaded() then prepares it for the current render format if resources are already allocated
 * and applies the stored tuning. allocateRenderResources records the format and prepares any
 * existing source. render clears the output and lets the source fill the left and right channels,
 * folding them into one for mono output.
 */
#include "audio/units/SamplerUnit.h"

#include "audio/CallTrace.h"
#include "audio/units/SoundBankSynth.h"

#include <algorithm>
#include <sstream>

namespace audio {

namespace {

constexpr int melodicBankMSB = 121;
constexpr int percussionBankMSB = 120;

bool isMidiValue(int value) {
    return value >= 0 && value <= 127;
}

std::string shortText(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace

SamplerUnit::SamplerUnit() = default;
SamplerUnit::~SamplerUnit() = default;

std::optional<foundation::Error> SamplerUnit::loadSoundBank(const std::string& path, int program, int bank) {
    // Example: bank 5 selects MSB 121 with LSB 5, and bank 130 selects MSB 120 with LSB 2.
    const int bankMSB = bank < 128 ? melodicBankMSB : percussionBankMSB;
    if (callTraceEnabled())
        traceCall("unit.loadSoundBank(" + path + ", program " + std::to_string(program) + ", bank MSB " +
                  std::to_string(bankMSB) + " LSB " + std::to_string(bank % 128) + ")");
    foundation::Error error;
    source_ = SoundBankSynth::load(path, program, bankMSB, bank % 128, sampleRate_, &error);
    // The previous source was replaced by the failed result, so after a failure the unit has no
    // instrument.
    if (!source_) return error;
    return loaded();
}

namespace {

// A single function-local loader is shared by every unit, and setting it affects every later load.
SamplerUnit::InstrumentFileLoader& instrumentFileLoader() {
    static SamplerUnit::InstrumentFileLoader loader;
    return loader;
}

} // namespace

void SamplerUnit::setInstrumentFileLoader(InstrumentFileLoader loader) {
    instrumentFileLoader() = std::move(loader);
}

std::optional<foundation::Error> SamplerUnit::loadInstrumentFile(const std::string& path,
                                                                 const std::string& documentsPath) {
    if (callTraceEnabled()) traceCall("unit.loadInstrumentFile(" + path + ")");
    const auto& loader = instrumentFileLoader();
    if (!loader)
        return foundation::Error{"SamplerUnit", 3, {}, "No player for instrument files is installed."};
    foundation::Error error;
    source_ = loader(path, documentsPath, &error);
    if (!source_) return error;
    return loaded();
}

void SamplerUnit::setGlobalTuning(double cents) {
    if (callTraceEnabled()) traceCall("unit.globalTuning = " + shortText(cents) + " cents");
    // The value is kept so that a source loaded later receives it through loaded().
    globalTuning_ = cents;
    if (source_) source_->setTuning(cents);
}

std::optional<foundation::Error> SamplerUnit::loaded() {
    // Before resources are allocated, preparation is left to allocateRenderResources; a source
    // that cannot prepare is dropped so it is never rendered.
    if (renderResourcesAllocated() && !source_->prepare(sampleRate_, maximumFrames_)) {
        source_.reset();
        return foundation::Error{"SamplerUnit", 1, {}, "The instrument cannot play at this sample rate."};
    }
    source_->setTuning(globalTuning_);
    return std::nullopt;
}

void SamplerUnit::startNote(int note, int velocity, int) {
    if (callTraceEnabled())
        traceCall("unit.startNote(" + std::to_string(note) + ", velocity " + std::to_string(velocity) + ")");
    // Notes outside 0 to 127 are ignored and velocity is clamped, e.g. 200 becomes 127; the
    // channel is not used.
    if (source_ && isMidiValue(note)) source_->startNote(note, std::clamp(velocity, 0, 127));
}

void SamplerUnit::stopNote(int note, int) {
    if (callTraceEnabled()) traceCall("unit.stopNote(" + std::to_string(note) + ")");
    if (source_ && isMidiValue(note)) source_->stopNote(note);
}

bool SamplerUnit::allocateRenderResources(double sampleRate, int channelCount, int maximumFramesToRender) {
    sampleRate_ = sampleRate;
    maximumFrames_ = maximumFramesToRender;
    // The scratch buffer stands in for the right channel in mono output; a negative maximum gives
    // an empty buffer, which then disables rendering.
    scratch_.assign(std::size_t(std::max(maximumFramesToRender, 0)), 0.0f);
    if (source_ && !source_->prepare(sampleRate, maximumFramesToRender)) source_.reset();
    allocated_.store(true, std::memory_order_release);
    // Always reports success; a source that fails to prepare only leaves the unit silent.
    return true;
}

void SamplerUnit::deallocateRenderResources() {
    allocated_.store(false, std::memory_order_release);
}

void SamplerUnit::render(const RenderBuffers& buffers) {
    // Frames are limited to the scratch size so the mono path never overruns it; output frames
    // beyond that limit stay silent.
    const int frames = std::min(buffers.frameCount, int(scratch_.size()));
    // Every channel is zeroed over the full frame count first, so a unit with no source outputs
    // silence.
    for (int c = 0; c < buffers.channelCount; ++c)
        std::fill_n(buffers.channels[c], buffers.frameCount, 0.0f);
    if (!source_ || buffers.channelCount == 0 || frames <= 0) return;

    float* left = buffers.channels[0];
    float* right = buffers.channelCount > 1 ? buffers.channels[1] : scratch_.data();
    source_->render(left, right, frames);
    if (buffers.channelCount == 1)
        for (int i = 0; i < frames; ++i)
            left[i] = 0.5f * (left[i] + right[i]);
}

} // namespace audio
