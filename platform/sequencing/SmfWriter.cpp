/*
 * Writes a format 1 Standard MIDI File. Each track becomes a list of messages at whole ticks,
 * sorted by tick and then by Order. These are written as delta times between messages and closed
 * by one end-of-track event, placed at the track's length or its last message, whichever is later.
 * Notes, which the track keeps with their length, split into a note-on and a note-off.
 */
#include "sequencing/StandardMidiFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sequencing::smf {

namespace {

// The largest tick a variable-length quantity can hold: about 77 hours at 120 BPM and 480
// ticks per quarter. Later times are written at this tick.
constexpr std::uint32_t maximumTick = 0x0FFFFFFF;
constexpr std::uint8_t endOfTrackType = 0x2F;
constexpr std::uint8_t tempoType = 0x51;

std::uint32_t toTick(MusicTimeStamp beats, int resolution) {
    // Beats become ticks, rounded: 1.5 beats at 480 ticks per quarter note is tick 720.
    const double ticks = std::round(beats * resolution);
    if (!(ticks > 0)) return 0; // negative or NaN
    return ticks >= maximumTick ? maximumTick : static_cast<std::uint32_t>(ticks);
}

void appendUInt(std::string& out, std::uint32_t value, int byteCount) {
    // Big-endian: the most significant of byteCount bytes comes first.
    for (int shift = 8 * (byteCount - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void appendVariableLength(std::string& out, std::uint32_t value) {
    char groups[4];
    int count = 0;
    // Seven bits per group, lowest first, and at most four groups, as callers keep values at or
    // below maximumTick; 200 gives the groups 0x48 and 0x01.
    do {
        groups[count++] = static_cast<char>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && count < 4);
    // Groups go out most significant first, each but the last with the high bit set, so 200 is
    // written as 0x81 0x48.
    while (count > 1)
        out.push_back(static_cast<char>(groups[--count] | 0x80));
    out.push_back(groups[0]);
}

void appendMeta(std::string& out, std::uint8_t type, const std::vector<std::uint8_t>& data) {
    // The length field is a variable-length quantity of at most four bytes, so at most maximumTick
    // bytes of data are written.
    const auto size = std::min<std::size_t>(data.size(), maximumTick);
    out.push_back(static_cast<char>(0xFF));
    out.push_back(static_cast<char>(type));
    appendVariableLength(out, static_cast<std::uint32_t>(size));
    out.append(reinterpret_cast<const char*>(data.data()), size);
}

// At one tick: meta events, then the ends of notes that began earlier, then the starts,
// then the ends of notes that begin at this tick. A note re-struck as another ends is thus
// read back as two notes, and a zero-length note still starts before it ends.
enum class Order { meta, closingNoteOff, noteOn, zeroLengthNoteOff };

struct TimedMessage {
    std::uint32_t tick;
    Order order;
    std::string bytes;
};

void addNote(std::vector<TimedMessage>& out, MusicTimeStamp time, const MIDINoteMessage& note,
             int resolution) {
    const std::uint32_t on = toTick(time, resolution);
    // The note-off never comes before the start: a negative length gives a zero-length note.
    const std::uint32_t off = std::max(on, toTick(time + note.duration, resolution));
    const char channel = static_cast<char>(note.channel & 0x0F);
    // A note-on of velocity 0 would be read as a note-off, losing the note: 1 is the softest.
    const char velocity = static_cast<char>(std::max(1, note.velocity & 0x7F));
    out.push_back({on,
                   Order::noteOn,
                   {static_cast<char>(0x90 | channel), static_cast<char>(note.note & 0x7F), velocity}});
    out.push_back({off,
                   off > on ? Order::closingNoteOff : Order::zeroLengthNoteOff,
                   {static_cast<char>(0x80 | channel), static_cast<char>(note.note & 0x7F),
                    static_cast<char>(note.releaseVelocity & 0x7F)}});
}

std::vector<TimedMessage> timedMessages(const MusicTrack& track, int resolution) {
    std::vector<TimedMessage> out;
    for (const auto& event : track.events()) {
        const std::uint32_t tick = toTick(event.time, resolution);
        if (const auto* note = std::get_if<MIDINoteMessage>(&event.data)) {
            addNote(out, event.time, *note, resolution);
        } else if (const auto* meta = std::get_if<MIDIMetaEvent>(&event.data)) {
            if (meta->metaEventType == endOfTrackType) continue; // written once, at the end
            std::string bytes;
            appendMeta(bytes, meta->metaEventType, meta->data);
            out.push_back({tick, Order::meta, std::move(bytes)});
        } else if (const auto* tempo = std::get_if<ExtendedTempoEvent>(&event.data)) {
            // Skips zero, negative and NaN tempos, which give no usable microseconds per quarter
            // note.
            if (!(tempo->bpm > 0)) continue;
            // Microseconds per quarter note must fit three bytes; 120 BPM gives 500000.
            const double micros = std::clamp(std::round(60'000'000.0 / tempo->bpm), 1.0, double(0xFFFFFF));
            std::string bytes{static_cast<char>(0xFF), static_cast<char>(tempoType), 3};
            appendUInt(bytes, static_cast<std::uint32_t>(micros), 3);
            out.push_back({tick, Order::meta, std::move(bytes)});
        }
    }
    // Stable, so messages with the same tick and order keep the order of the track's events.
    std::stable_sort(out.begin(), out.end(), [](const TimedMessage& a, const TimedMessage& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    return out;
}

std::string trackChunk(const MusicTrack& track, int resolution) {
    const auto messages = timedMessages(track, resolution);
    std::string body;
    std::uint32_t tick = 0;
    for (const auto& message : messages) {
        // Sorted ticks make every delta zero or more.
        appendVariableLength(body, message.tick - tick);
        body += message.bytes;
        tick = message.tick;
    }
    // A length of 4 beats at 480 ticks puts end-of-track at tick 1920, unless a message comes
    // later.
    const std::uint32_t end = std::max(tick, toTick(track.length(), resolution));
    appendVariableLength(body, end - tick);
    appendMeta(body, endOfTrackType, {});

    std::string chunk = "MTrk";
    appendUInt(chunk, static_cast<std::uint32_t>(body.size()), 4);
    return chunk + body;
}

} // namespace

std::string write(const MusicTrack& tempoTrack, const std::vector<std::shared_ptr<MusicTrack>>& tracks,
                  int resolution) {
    std::string out = "MThd";
    appendUInt(out, 6, 4);
    appendUInt(out, 1, 2); // format 1
    appendUInt(out, static_cast<std::uint32_t>(std::min<std::size_t>(tracks.size() + 1, 0xFFFF)), 2);
    // createMIDIFileData passes only 1-32767, so bit 15 stays clear and the division reads back as
    // ticks per quarter note.
    appendUInt(out, static_cast<std::uint32_t>(resolution), 2);
    out += trackChunk(tempoTrack, resolution);
    // The header's count, tempo track included, is capped at 0xFFFF, so at most 0xFFFE further
    // tracks are written, keeping the chunks and the count equal.
    for (std::size_t i = 0; i < tracks.size() && i + 1 < 0xFFFF; ++i)
        out += trackChunk(*tracks[i], resolution);
    return out;
}

} // namespace sequencing::smf
