#include "Players/SamplePlayer.h"

#include "Sound/Engine/TSSampler.h"
#include "Sound/SampleFiles.h"
#include "Sound/Settings.h"
#include "Support/SystemUtils.h"
#include "audio/AudioFile.h"
#include "foundation/DispatchQueue.h"

#include <cmath>
#include <filesystem>

namespace tessaly {

namespace {

std::shared_ptr<TSSampler> makeNode(double releaseDuration) {
    // Every other value is the parameter table's initial one.
    return std::make_shared<TSSampler>(
        TSSamplerSettings{.releaseDuration = releaseDuration, .loopThruRelease = true});
}

} // namespace

const std::shared_ptr<SamplePlayer>& SamplePlayer::shared() {
    static const auto player = std::make_shared<SamplePlayer>();
    return player;
}

TSSampleDescriptor SamplePlayer::sampleDescriptor(int noteNumber) {
    TSSampleDescriptor descriptor;
    descriptor.noteNumber = noteNumber;
    descriptor.noteFrequency = static_cast<float>(440.0 * std::pow(2.0, (noteNumber - 69) / 12.0));
    descriptor.minimumNoteNumber = -1;
    descriptor.maximumNoteNumber = -1;
    descriptor.minimumVelocity = 0;
    descriptor.maximumVelocity = 127;
    descriptor.isLooping = false;
    descriptor.loopStartPoint = 0.0f;
    descriptor.loopEndPoint = 1.0f;
    descriptor.startPoint = 0.0f;
    descriptor.endPoint = 0.0f;
    return descriptor;
}

std::shared_ptr<audio::AudioNode> SamplePlayer::loadInstrument(std::shared_ptr<Instrument> instrument) {
    // The folder is listed here, so a folder without one sample named by its note fails at once and
    // the player keeps what it plays.
    std::vector<std::pair<int, std::string>> samples;
    for (const std::string& path : audioFiles(instrument->directory, true)) {
        const auto note = noteNumber(std::filesystem::path(path).stem().string());
        if (note && *note >= 0 && *note <= 127) samples.emplace_back(*note, path);
    }
    if (samples.empty()) {
        failure_ = noSamplesFailure(*instrument);
        return nullptr;
    }
    failure_.reset();
    instrument_ = std::move(instrument);
    // The release time is read now: a new release time takes effect through a new load.
    auto node = makeNode(releaseSeconds(Settings::releaseDuration()));
    setSampler(node);
    // The files are opened nearest to note 60 first, and one add per file is queued. Each add
    // carries the node it was made for, so a later load never receives this folder's samples.
    foundation::DispatchQueue::global().async(
        [samples = std::move(samples), weakPlayer = weak_from_this(), weakNode = std::weak_ptr(node)] {
            for (const auto& [note, path] : samples) {
                if (weakNode.expired()) return;
                auto file = audio::AudioFile::open(path);
                if (!file) continue;
                serialQueue().async([weakPlayer, weakNode, note = note, path = path, file] {
                    const auto player = weakPlayer.lock();
                    const auto target = weakNode.lock();
                    if (player && target) player->add(target, note, path, file);
                });
            }
        });
    return node;
}

void SamplePlayer::add(const std::shared_ptr<TSSampler>& node, int noteNumber, const std::string& path,
                       const std::shared_ptr<audio::AudioFile>& file) {
    SampleAddedObserver observer;
    {
        std::lock_guard lock(samplerMutex_);
        if (sampler_ != node) return;
        observer = sampleAdded_;
    }
    node->loadSampleFile(sampleDescriptor(noteNumber), file);
    node->buildSimpleKeyMap();
    if (observer) observer(noteNumber, path);
}

void SamplePlayer::setSampleAddedObserver(SampleAddedObserver observer) {
    std::lock_guard lock(samplerMutex_);
    sampleAdded_ = std::move(observer);
}

std::shared_ptr<TSSampler> SamplePlayer::sampler() const {
    std::lock_guard lock(samplerMutex_);
    return sampler_;
}

void SamplePlayer::setSampler(std::shared_ptr<TSSampler> node) {
    std::lock_guard lock(samplerMutex_);
    sampler_ = std::move(node);
}

int SamplePlayer::transposedNote(int note) const {
    const int n = note + static_cast<int>(std::trunc(transpose_));
    return n >= 0 && n <= 127 ? n : -1;
}

void SamplePlayer::play(int note, double velocity) {
    const auto node = sampler();
    const int n = transposedNote(note);
    if (node && n >= 0) node->play(static_cast<uint8_t>(n), static_cast<uint8_t>(midiVelocity(velocity)), 0);
}

void SamplePlayer::stop(int note) {
    const auto node = sampler();
    const int n = transposedNote(note);
    if (node && n >= 0) node->stop(static_cast<uint8_t>(n));
}

void SamplePlayer::unload() {
    setSampler(nullptr);
}

void SamplePlayer::setTranspose(double transpose) {
    transpose_ = transpose;
    if (const auto node = sampler()) node->set_pitchBend(transpose - std::trunc(transpose));
}

} // namespace tessaly
