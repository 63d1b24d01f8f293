#include "audio/units/SamplerUnit.h"

#include "audio/units/SoundBankSynth.h"

#include <algorithm>

namespace audio {

namespace {

constexpr int melodicBankMSB = 121;
constexpr int percussionBankMSB = 120;

bool isMidiValue(int value) {
    return value >= 0 && value <= 127;
}

} // namespace

SamplerUnit::SamplerUnit() = default;
SamplerUnit::~SamplerUnit() = default;

std::optional<foundation::Error> SamplerUnit::loadSoundBank(const std::string& path, int program, int bank) {
    const int bankMSB = bank < 128 ? melodicBankMSB : percussionBankMSB;
    foundation::Error error;
    source_ = SoundBankSynth::load(path, program, bankMSB, bank % 128, sampleRate_, &error);
    tuningApplied_ = false;
    if (!source_) return error;
    return std::nullopt;
}

void SamplerUnit::startNote(int note, int velocity, int) {
    if (isMidiValue(note))
        events_.push({NoteEvent::Kind::start, uint8_t(note), uint8_t(std::clamp(velocity, 0, 127))});
}

void SamplerUnit::stopNote(int note, int) {
    if (isMidiValue(note)) events_.push({NoteEvent::Kind::stop, uint8_t(note), 0});
}

bool SamplerUnit::allocateRenderResources(double sampleRate, int channelCount, int maximumFramesToRender) {
    sampleRate_ = sampleRate;
    scratch_.assign(std::size_t(std::max(maximumFramesToRender, 0)), 0.0f);
    // Notes sent while nothing rendered belong to no sound any more.
    NoteEvent stale;
    while (events_.pop(stale)) {
    }
    tuningApplied_ = false;
    if (source_ && !source_->prepare(sampleRate, maximumFramesToRender)) source_.reset();
    allocated_.store(true, std::memory_order_release);
    return true;
}

void SamplerUnit::deallocateRenderResources() {
    allocated_.store(false, std::memory_order_release);
}

void SamplerUnit::render(const RenderBuffers& buffers) {
    const int frames = std::min(buffers.frameCount, int(scratch_.size()));
    for (int c = 0; c < buffers.channelCount; ++c)
        std::fill_n(buffers.channels[c], buffers.frameCount, 0.0f);
    if (!source_ || buffers.channelCount == 0 || frames <= 0) return;

    const double tuning = globalTuning_.load(std::memory_order_relaxed);
    if (!tuningApplied_ || tuning != appliedTuning_) {
        source_->setTuning(tuning);
        appliedTuning_ = tuning;
        tuningApplied_ = true;
    }
    NoteEvent event;
    while (events_.pop(event)) {
        if (event.kind == NoteEvent::Kind::start)
            source_->startNote(event.note, event.velocity);
        else
            source_->stopNote(event.note);
    }

    float* left = buffers.channels[0];
    float* right = buffers.channelCount > 1 ? buffers.channels[1] : scratch_.data();
    source_->render(left, right, frames);
    if (buffers.channelCount == 1)
        for (int i = 0; i < frames; ++i)
            left[i] = 0.5f * (left[i] + right[i]);
}

} // namespace audio
