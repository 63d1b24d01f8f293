#pragma once

#include "Players/Player.h"
#include "Sound/Engine/TSSampleDescriptor.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace audio {
class AudioFile;
}

namespace tessaly {

class TSSampler;

// Plays a folder of per-note sample files on the project's sample-playback engine. Each
// load makes a new node and returns it at once (none for a folder without a sample named by its
// note); the files are opened on a background queue,
// nearest to note 60 first, and added to the node one by one on the serial queue, the key
// map rebuilt after each, so the middle of the keyboard plays long before the last file is in.
// The transposition's whole semitones move the note numbers; its fraction is the node's pitch bend.
class SamplePlayer final : public Player, public std::enable_shared_from_this<SamplePlayer> {
public:
    static const std::shared_ptr<SamplePlayer>& shared();

    std::shared_ptr<Instrument> instrument() const override { return instrument_; }
    std::shared_ptr<audio::AudioNode> loadInstrument(std::shared_ptr<Instrument> instrument) override;
    void play(int note, double velocity) override;
    void stop(int note) override;
    void unload() override;
    double transpose() const override { return transpose_; }
    void setTranspose(double transpose) override;
    std::optional<InstrumentLoadFailure> loadFailure() const override { return failure_; }

    // The node of the current load; null before the first load and after unload().
    std::shared_ptr<TSSampler> sampler() const;

    // The descriptor a sample file of that note is added with.
    static TSSampleDescriptor sampleDescriptor(int noteNumber);

    // Told, on the serial queue, of every sample file added to the current node (with the
    // key map rebuilt): the progress of a load for its diagnostics and measurements.
    using SampleAddedObserver = std::function<void(int noteNumber, const std::string& path)>;
    void setSampleAddedObserver(SampleAddedObserver observer);

private:
    void setSampler(std::shared_ptr<TSSampler> node);
    // Adds one opened file to node, when the player still holds that node (serial queue).
    void add(const std::shared_ptr<TSSampler>& node, int noteNumber, const std::string& path,
             const std::shared_ptr<audio::AudioFile>& file);
    // The note sent to the node for a pressed note, or -1 outside 0-127.
    int transposedNote(int note) const;

    std::shared_ptr<Instrument> instrument_;
    std::optional<InstrumentLoadFailure> failure_;
    mutable std::mutex samplerMutex_;
    std::shared_ptr<TSSampler> sampler_;
    SampleAddedObserver sampleAdded_;
    double transpose_ = 0.0;
};

} // namespace tessaly
