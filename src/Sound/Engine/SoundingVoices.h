#pragma once

#include <bit>
#include <cstdint>

namespace tessaly {

// Which of the core's 64 voices sound, one bit each: the render walks only these, in voice
// order, so a voice that is free costs nothing.
class SoundingVoices {
public:
    static constexpr int capacity = 64;

    void add(int voice) { bits_ |= bit(voice); }
    void remove(int voice) { bits_ &= ~bit(voice); }
    void clear() { bits_ = 0; }
    bool contains(int voice) const { return (bits_ & bit(voice)) != 0; }
    bool empty() const { return bits_ == 0; }
    int count() const { return std::popcount(bits_); }
    // The lowest voice that does not sound, or -1 when all do.
    int firstFree() const { return ~bits_ == 0 ? -1 : std::countr_zero(~bits_); }

    // The sounding voices in order, as they were when the walk began.
    class Iterator {
    public:
        explicit Iterator(uint64_t bits) : bits_(bits) {}
        int operator*() const { return std::countr_zero(bits_); }
        Iterator& operator++() {
            bits_ &= bits_ - 1;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return bits_ != other.bits_; }

    private:
        uint64_t bits_;
    };
    Iterator begin() const { return Iterator(bits_); }
    Iterator end() const { return Iterator(0); }

private:
    static uint64_t bit(int voice) { return uint64_t{1} << voice; }

    uint64_t bits_ = 0;
};

} // namespace tessaly
