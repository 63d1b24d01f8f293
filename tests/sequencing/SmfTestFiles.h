#pragma once

// Small Standard MIDI Files built byte by byte, for the codec's tests.

#include <cstdint>
#include <initializer_list>
#include <string>

namespace smf_test_files {

inline std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

inline std::string bigEndian(std::uint32_t value, int count) {
    std::string out;
    for (int shift = 8 * (count - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    return out;
}

inline std::string header(int format, int tracks, int division) {
    return "MThd" + bigEndian(6, 4) + bigEndian(std::uint32_t(format), 2) +
           bigEndian(std::uint32_t(tracks), 2) + bigEndian(std::uint32_t(division), 2);
}

inline std::string chunk(const std::string& id, const std::string& body) {
    return id + bigEndian(std::uint32_t(body.size()), 4) + body;
}

inline std::string track(const std::string& body) {
    return chunk("MTrk", body);
}

inline const std::string endOfTrack = bytes({0x00, 0xFF, 0x2F, 0x00});

// Format 0, 96 ticks per quarter, 60 BPM; written with running status, a note-on of
// velocity 0 as a note end, a controller and a system-exclusive message in between.
inline std::string runningStatusFile() {
    return header(0, 1, 96) + track(bytes({0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, // tempo 1000000 us
                                           0x00, 0x90, 0x3C, 0x64,                   // on 60 vel 100
                                           0x00, 0x40, 0x50,                         // on 64 vel 80 (running)
                                           0x30, 0xB0, 0x40, 0x7F,                   // controller, skipped
                                           0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7, // system exclusive, skipped
                                           0x30, 0x90, 0x3C, 0x00,             // 60 ends at tick 96
                                           0x60, 0x40, 0x00}) + // 64 ends at tick 192 (running)
                                    endOfTrack);
}

} // namespace smf_test_files
