#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace audio {

// A note start or stop on its way from the control thread to the render thread.
struct NoteEvent {
    enum class Kind : uint8_t { start, stop };
    Kind kind = Kind::start;
    uint8_t note = 0;
    uint8_t velocity = 0;
};

// Single-producer, single-consumer ring of note events: the control thread pushes, the
// render thread pops. Neither side locks or allocates; a push into a full ring is dropped.
class NoteEventQueue {
public:
    static constexpr std::size_t capacity = 1024;

    bool push(const NoteEvent& event) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        const std::size_t next = (tail + 1) % capacity;
        if (next == head_.load(std::memory_order_acquire)) return false;
        events_[tail] = event;
        tail_.store(next, std::memory_order_release);
        return true;
    }

    bool pop(NoteEvent& event) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return false;
        event = events_[head];
        head_.store((head + 1) % capacity, std::memory_order_release);
        return true;
    }

private:
    std::array<NoteEvent, capacity> events_{};
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
};

} // namespace audio
