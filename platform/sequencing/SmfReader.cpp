#include "sequencing/StandardMidiFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace sequencing::smf {

namespace {

constexpr std::uint8_t endOfTrackType = 0x2F;
constexpr std::uint8_t tempoType = 0x51;

// Reads big-endian fields and variable-length quantities; every read checks what is left, and
// a read that wants more than is left marks the reader as run out.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    bool atEnd() const { return position_ >= bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - position_; }
    bool ranOut() const { return ranOut_; }

    bool byte(std::uint8_t& value) {
        if (atEnd()) return runOut();
        value = static_cast<std::uint8_t>(bytes_[position_++]);
        return true;
    }
    bool peek(std::uint8_t& value) {
        if (atEnd()) return runOut();
        value = static_cast<std::uint8_t>(bytes_[position_]);
        return true;
    }
    bool unsignedInt(std::uint32_t& value, int byteCount) {
        if (remaining() < std::size_t(byteCount)) return runOut();
        value = 0;
        for (int i = 0; i < byteCount; ++i)
            value = value << 8 | static_cast<std::uint8_t>(bytes_[position_++]);
        return true;
    }
    // At most four bytes, as the format allows.
    bool variableLength(std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b = 0;
            if (!byte(b)) return false;
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool take(std::size_t count, std::string_view& out) {
        if (remaining() < count) return runOut();
        out = bytes_.substr(position_, count);
        position_ += count;
        return true;
    }

private:
    bool runOut() {
        ranOut_ = true;
        return false;
    }

    std::string_view bytes_;
    std::size_t position_ = 0;
    bool ranOut_ = false;
};

// Ticks of the file to beats: per quarter note, or per second for SMPTE time, which is taken
// as 120 BPM (the tempo events of such a file do not apply).
struct TimeBase {
    double ticksPerBeat = 0;
    bool smpte = false;
    MusicTimeStamp beats(std::uint64_t tick) const { return double(tick) / ticksPerBeat; }
};

std::optional<TimeBase> timeBase(std::uint32_t division) {
    if (division & 0x8000) {
        const int framesPerSecond = -static_cast<std::int8_t>(division >> 8);
        const int ticksPerFrame = static_cast<int>(division & 0xFF);
        const double rate = framesPerSecond == 29 ? 29.97 : framesPerSecond;
        if (rate <= 0 || ticksPerFrame == 0) return std::nullopt;
        return TimeBase{rate * ticksPerFrame / 2.0, true};
    }
    if (division == 0) return std::nullopt;
    return TimeBase{double(division), false};
}

// The notes begun and not yet ended, first-in-first-out per channel and key. A key gets a
// queue only once it sounds; the small table that finds the queues serves every track of a file.
class PendingNotes {
public:
    struct Start {
        std::size_t slot; // the note's place among its track's events
        std::uint64_t tick;
    };

    void begin(int channel, int key, Start start) {
        auto& index = queueIndex_[place(channel, key)];
        if (index == 0) {
            queues_.push_back({place(channel, key), {}, 0});
            index = static_cast<std::uint16_t>(queues_.size());
        }
        queues_[index - 1].starts.push_back(start);
    }
    std::optional<Start> end(int channel, int key) {
        const auto index = queueIndex_[place(channel, key)];
        if (index == 0) return std::nullopt;
        auto& queue = queues_[index - 1];
        if (queue.head == queue.starts.size()) return std::nullopt;
        const Start start = queue.starts[queue.head++];
        if (queue.head == queue.starts.size()) queue.starts.clear(), queue.head = 0;
        return start;
    }
    // Hands over every note still sounding, then forgets every queue for the next track.
    template <typename Visit> void endAll(Visit visit) {
        for (const auto& queue : queues_) {
            for (std::size_t s = queue.head; s < queue.starts.size(); ++s)
                visit(queue.starts[s]);
            queueIndex_[queue.place] = 0;
        }
        queues_.clear();
    }

private:
    struct Queue {
        std::size_t place;
        std::vector<Start> starts;
        std::size_t head;
    };
    static std::size_t place(int channel, int key) { return std::size_t(channel * 128 + key); }

    std::array<std::uint16_t, 16 * 128> queueIndex_{}; // a queue's place in queues_ + 1; 0 for none
    std::vector<Queue> queues_;
};

struct ParsedTrack {
    // Built tracks: their notes and meta events, tempo events among them, in file order.
    MusicTrack::Events events;
    std::size_t tempoEventCount = 0;
    // Tracks only checked: their tempo events.
    std::vector<MusicEvent> tempoEvents;
    bool hasNotes = false;
    std::uint64_t endTick = 0;
};

// Reads one track chunk. Built, its events go straight to their places in time order: a note
// takes its place when it starts and gets its length when it ends. Only checked, it keeps no
// more than its tempo events.
class TrackParser {
public:
    // Without `pending` the track is only checked.
    TrackParser(std::string_view chunk, const TimeBase& base, PendingNotes* pending)
        : reader_(chunk), base_(base), pending_(pending) {}

    // None when the track is malformed. A track cut off by the end of the data ends with its
    // last whole event.
    std::optional<ParsedTrack> parse(bool cutOff) {
        while (!reader_.atEnd() && !ended_) {
            const std::uint64_t eventTick = tick_;
            std::uint32_t delta = 0;
            bool whole = reader_.variableLength(delta);
            if (whole) {
                tick_ += delta;
                whole = event();
            }
            if (whole) continue;
            if (!(cutOff && reader_.ranOut())) return std::nullopt;
            tick_ = eventTick;
            break;
        }
        track_.endTick = tick_;
        if (pending_) pending_->endAll([&](const PendingNotes::Start& start) { endNote(start, 0); });
        return std::move(track_);
    }

private:
    bool building() const { return pending_ != nullptr; }

    bool event() {
        std::uint8_t status = 0;
        if (!reader_.peek(status)) return false;
        if (status & 0x80) {
            reader_.byte(status);
        } else {
            if (!runningStatus_) return false; // data with no status to repeat
            status = runningStatus_;
        }
        if (status == 0xFF) return meta();
        if (status == 0xF0 || status == 0xF7) return systemExclusive();
        if (status >= 0xF0) return false; // not allowed in a file
        runningStatus_ = status;
        return channelMessage(status);
    }

    bool dataByte(std::uint8_t& value) { return reader_.byte(value) && !(value & 0x80); }

    bool channelMessage(std::uint8_t status) {
        const int kind = status & 0xF0;
        const int channel = status & 0x0F;
        std::uint8_t first = 0, second = 0;
        if (!dataByte(first)) return false;
        if (kind != 0xC0 && kind != 0xD0 && !dataByte(second)) return false;
        if (!building()) return true;
        if (kind == 0x90 && second > 0) {
            pending_->begin(channel, first, {track_.events.size(), tick_});
            track_.events.push_back(
                {base_.beats(tick_), MIDINoteMessage{std::uint8_t(channel), first, second, 0, 0}});
            track_.hasNotes = true;
        } else if (kind == 0x80 || kind == 0x90) {
            if (const auto start = pending_->end(channel, first)) endNote(*start, kind == 0x80 ? second : 0);
        }
        return true;
    }

    void endNote(const PendingNotes::Start& start, std::uint8_t releaseVelocity) {
        auto& note = std::get<MIDINoteMessage>(track_.events[start.slot].data);
        note.releaseVelocity = releaseVelocity;
        note.duration = float(base_.beats(tick_ - start.tick));
    }

    bool meta() {
        std::uint8_t type = 0;
        std::uint32_t length = 0;
        std::string_view data;
        if (!reader_.byte(type) || !reader_.variableLength(length) || !reader_.take(length, data))
            return false;
        if (type == endOfTrackType) {
            ended_ = true;
        } else if (type == tempoType) {
            addTempo(data);
        } else if (building()) {
            track_.events.push_back({base_.beats(tick_), MIDIMetaEvent{type, std::vector<std::uint8_t>(
                                                                                 data.begin(), data.end())}});
        }
        return true;
    }

    void addTempo(std::string_view data) {
        if (data.size() != 3 || base_.smpte) return;
        const std::uint32_t micros = std::uint32_t(std::uint8_t(data[0])) << 16 |
                                     std::uint32_t(std::uint8_t(data[1])) << 8 | std::uint8_t(data[2]);
        if (micros == 0) return;
        const MusicEvent tempo{base_.beats(tick_), ExtendedTempoEvent{60'000'000.0 / micros}};
        if (building()) {
            track_.events.push_back(tempo);
            ++track_.tempoEventCount;
        } else {
            track_.tempoEvents.push_back(tempo);
        }
    }

    bool systemExclusive() {
        std::uint32_t length = 0;
        std::string_view data;
        return reader_.variableLength(length) && reader_.take(length, data);
    }

    ByteReader reader_;
    const TimeBase& base_;
    PendingNotes* pending_;
    ParsedTrack track_;
    std::uint64_t tick_ = 0;
    std::uint8_t runningStatus_ = 0;
    bool ended_ = false;
};

// Moves a built track's tempo events, in order, to the end of `tempoEvents`.
void moveTempoEvents(ParsedTrack& track, std::vector<MusicEvent>& tempoEvents) {
    const auto isTempo = [](const MusicEvent& e) { return e.type() == MusicEventType::extendedTempo; };
    if (track.tempoEventCount > 0) {
        std::copy_if(track.events.begin(), track.events.end(), std::back_inserter(tempoEvents), isTempo);
        std::erase_if(track.events, isTempo);
    }
    tempoEvents.insert(tempoEvents.end(), track.tempoEvents.begin(), track.tempoEvents.end());
}

// The conductor's events with the tempo events of the other tracks (given in track order) in
// time order; at one time the conductor's come first, then the others in their order.
std::shared_ptr<MusicTrack> tempoTrack(MusicTrack::Events conductor, MusicTimeStamp conductorLength,
                                       std::vector<MusicEvent> tempoEvents) {
    const auto earlier = [](const MusicEvent& a, const MusicEvent& b) { return a.time < b.time; };
    if (!tempoEvents.empty()) {
        std::stable_sort(tempoEvents.begin(), tempoEvents.end(), earlier);
        MusicTrack::Events merged;
        std::merge(std::make_move_iterator(conductor.begin()), std::make_move_iterator(conductor.end()),
                   std::make_move_iterator(tempoEvents.begin()), std::make_move_iterator(tempoEvents.end()),
                   std::back_inserter(merged), earlier);
        conductor = std::move(merged);
    }
    return std::make_shared<MusicTrack>(std::move(conductor), conductorLength);
}

struct Header {
    std::uint32_t format = 0;
    std::uint32_t trackCount = 0;
    TimeBase base;
};

std::optional<Header> readHeader(ByteReader& reader) {
    std::string_view id, body;
    std::uint32_t length = 0;
    if (!reader.take(4, id) || id != "MThd" || !reader.unsignedInt(length, 4) || length < 6 ||
        !reader.take(length, body))
        return std::nullopt;
    ByteReader fields(body);
    Header header;
    std::uint32_t division = 0;
    fields.unsignedInt(header.format, 2);
    fields.unsignedInt(header.trackCount, 2);
    fields.unsignedInt(division, 2);
    const auto base = timeBase(division);
    if (header.format > 2 || !base) return std::nullopt;
    header.base = *base;
    return header;
}

struct TrackChunk {
    std::string_view body;
    bool cutOff = false; // its length runs past the end of the data
};

// The next track chunk; chunks of other kinds are skipped. None when the data holds no further
// track: fewer bytes than a chunk header are left, or a chunk of another kind runs past the end.
std::optional<TrackChunk> nextTrackChunk(ByteReader& reader) {
    while (true) {
        std::string_view id, body;
        std::uint32_t length = 0;
        if (!reader.take(4, id) || !reader.unsignedInt(length, 4)) return std::nullopt;
        const bool cutOff = length > reader.remaining();
        reader.take(cutOff ? reader.remaining() : length, body);
        if (id == "MTrk") return TrackChunk{body, cutOff};
        if (cutOff) return std::nullopt;
    }
}

} // namespace

std::optional<File> read(std::string_view bytes, std::size_t trackLimit) {
    ByteReader reader(bytes);
    const auto header = readHeader(reader);
    if (!header) return std::nullopt;

    File file;
    PendingNotes pending;
    MusicTrack::Events conductor;
    MusicTimeStamp conductorLength = 0;
    std::vector<MusicEvent> tempoEvents;
    for (std::uint32_t index = 0; index < header->trackCount; ++index) {
        const auto chunk = nextTrackChunk(reader);
        if (!chunk) break;
        const bool mayBeConductor = header->format == 1 && index == 0;
        const bool build = mayBeConductor || file.tracks.size() < trackLimit;
        auto parsed = TrackParser(chunk->body, header->base, build ? &pending : nullptr).parse(chunk->cutOff);
        if (!parsed) return std::nullopt;
        if (mayBeConductor && !parsed->hasNotes) {
            conductor = std::move(parsed->events);
            conductorLength = header->base.beats(parsed->endTick);
        } else {
            moveTempoEvents(*parsed, tempoEvents);
            if (build && file.tracks.size() < trackLimit)
                file.tracks.push_back(std::make_shared<MusicTrack>(std::move(parsed->events),
                                                                   header->base.beats(parsed->endTick)));
        }
        if (chunk->cutOff) break; // nothing follows a track that runs to the end
    }
    file.tempoTrack = tempoTrack(std::move(conductor), conductorLength, std::move(tempoEvents));
    return file;
}

} // namespace sequencing::smf
