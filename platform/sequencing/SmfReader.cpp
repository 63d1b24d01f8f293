#include "sequencing/StandardMidiFile.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace sequencing::smf {

namespace {

constexpr std::uint8_t endOfTrackType = 0x2F;
constexpr std::uint8_t tempoType = 0x51;

// Reads big-endian fields and variable-length quantities; every read checks what is left.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    bool atEnd() const { return position_ >= bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - position_; }

    bool byte(std::uint8_t& value) {
        if (atEnd()) return false;
        value = static_cast<std::uint8_t>(bytes_[position_++]);
        return true;
    }
    bool peek(std::uint8_t& value) const {
        if (atEnd()) return false;
        value = static_cast<std::uint8_t>(bytes_[position_]);
        return true;
    }
    bool unsignedInt(std::uint32_t& value, int byteCount) {
        if (remaining() < std::size_t(byteCount)) return false;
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
        if (remaining() < count) return false;
        out = bytes_.substr(position_, count);
        position_ += count;
        return true;
    }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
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

struct Timed {
    std::uint64_t tick;
    std::size_t order; // position in the file, for events of the same tick
    MusicEvent event;
};

struct ParsedTrack {
    std::vector<Timed> tempoEvents;
    std::vector<Timed> events; // meta events and notes
    bool hasNotes = false;
    std::uint64_t endTick = 0;
};

// The notes begun and not yet ended, first-in-first-out per channel and key.
class PendingNotes {
public:
    struct Start {
        std::uint64_t tick;
        std::size_t order;
        std::uint8_t velocity;
    };

    void begin(int channel, int key, Start start) {
        if (queues_.empty()) queues_.resize(16 * 128); // only tracks with notes pay for the table
        queues_[index(channel, key)].starts.push_back(start);
    }
    std::optional<Start> end(int channel, int key) {
        if (queues_.empty()) return std::nullopt;
        auto& queue = queues_[index(channel, key)];
        if (queue.head == queue.starts.size()) return std::nullopt;
        const Start start = queue.starts[queue.head++];
        if (queue.head == queue.starts.size()) queue.starts.clear(), queue.head = 0;
        return start;
    }
    // Every note still sounding, in order of its start.
    template <typename Visit> void forEachOpen(Visit visit) const {
        for (std::size_t i = 0; i < queues_.size(); ++i)
            for (std::size_t s = queues_[i].head; s < queues_[i].starts.size(); ++s)
                visit(int(i / 128), int(i % 128), queues_[i].starts[s]);
    }

private:
    struct Queue {
        std::vector<Start> starts;
        std::size_t head = 0;
    };
    static std::size_t index(int channel, int key) { return std::size_t(channel * 128 + key); }
    std::vector<Queue> queues_;
};

class TrackParser {
public:
    TrackParser(std::string_view chunk, const TimeBase& base) : reader_(chunk), base_(base) {}

    std::optional<ParsedTrack> parse() {
        while (!reader_.atEnd() && !ended_) {
            std::uint32_t delta = 0;
            if (!reader_.variableLength(delta)) return std::nullopt;
            tick_ += delta;
            if (!event()) return std::nullopt;
        }
        track_.endTick = tick_;
        pending_.forEachOpen(
            [&](int channel, int key, const PendingNotes::Start& start) { addNote(channel, key, start, 0); });
        return std::move(track_);
    }

private:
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
        if (kind == 0x90 && second > 0) {
            pending_.begin(channel, first, {tick_, order_++, second});
            track_.hasNotes = true;
        } else if (kind == 0x80 || kind == 0x90) {
            if (auto start = pending_.end(channel, first))
                addNote(channel, first, *start, kind == 0x80 ? second : 0);
        }
        return true;
    }

    void addNote(int channel, int key, const PendingNotes::Start& start, std::uint8_t releaseVelocity) {
        MIDINoteMessage note{std::uint8_t(channel), std::uint8_t(key), start.velocity, releaseVelocity,
                             float(base_.beats(tick_ - start.tick))};
        track_.events.push_back({start.tick, start.order, {base_.beats(start.tick), note}});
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
        } else {
            MIDIMetaEvent meta{type, std::vector<std::uint8_t>(data.begin(), data.end())};
            track_.events.push_back({tick_, order_++, {base_.beats(tick_), std::move(meta)}});
        }
        return true;
    }

    void addTempo(std::string_view data) {
        if (data.size() != 3 || base_.smpte) return;
        const std::uint32_t micros = std::uint32_t(std::uint8_t(data[0])) << 16 |
                                     std::uint32_t(std::uint8_t(data[1])) << 8 | std::uint8_t(data[2]);
        if (micros == 0) return;
        track_.tempoEvents.push_back(
            {tick_, order_++, {base_.beats(tick_), ExtendedTempoEvent{60'000'000.0 / micros}}});
    }

    bool systemExclusive() {
        std::uint32_t length = 0;
        std::string_view data;
        return reader_.variableLength(length) && reader_.take(length, data);
    }

    ByteReader reader_;
    const TimeBase& base_;
    ParsedTrack track_;
    PendingNotes pending_;
    std::uint64_t tick_ = 0;
    std::size_t order_ = 0;
    std::uint8_t runningStatus_ = 0;
    bool ended_ = false;
};

// Adds the events in time order, those of one tick in file order. Sorting positions rather
// than the events themselves moves each event once.
void fill(MusicTrack& track, std::vector<Timed>& events) {
    std::vector<std::size_t> order(events.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Timed& x = events[a];
        const Timed& y = events[b];
        if (x.tick != y.tick) return x.tick < y.tick;
        return x.order != y.order ? x.order < y.order : a < b;
    });
    for (const std::size_t index : order)
        track.add(std::move(events[index].event));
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

// The next track chunk's data; chunks of other kinds are skipped.
std::optional<std::string_view> nextTrackChunk(ByteReader& reader) {
    while (true) {
        std::string_view id, body;
        std::uint32_t length = 0;
        if (!reader.take(4, id) || !reader.unsignedInt(length, 4) || !reader.take(length, body))
            return std::nullopt;
        if (id == "MTrk") return body;
    }
}

} // namespace

std::optional<File> read(std::string_view bytes) {
    ByteReader reader(bytes);
    const auto header = readHeader(reader);
    if (!header) return std::nullopt;

    File file{std::make_shared<MusicTrack>(), {}};
    std::vector<Timed> tempoTrackEvents;
    std::uint64_t tempoTrackEnd = 0;
    for (std::uint32_t index = 0; index < header->trackCount; ++index) {
        const auto chunk = nextTrackChunk(reader);
        if (!chunk) return std::nullopt;
        auto parsed = TrackParser(*chunk, header->base).parse();
        if (!parsed) return std::nullopt;
        for (auto& tempo : parsed->tempoEvents)
            tempoTrackEvents.push_back(std::move(tempo));
        const bool conductor = header->format == 1 && index == 0 && !parsed->hasNotes;
        if (conductor) {
            for (auto& event : parsed->events)
                tempoTrackEvents.push_back(std::move(event));
            tempoTrackEnd = parsed->endTick;
            continue;
        }
        auto& track = *file.tracks.emplace_back(std::make_shared<MusicTrack>());
        fill(track, parsed->events);
        track.setLength(std::max(track.length(), header->base.beats(parsed->endTick)));
    }
    fill(*file.tempoTrack, tempoTrackEvents);
    file.tempoTrack->setLength(std::max(file.tempoTrack->length(), header->base.beats(tempoTrackEnd)));
    return file;
}

} // namespace sequencing::smf
