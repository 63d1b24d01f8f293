#pragma once

#include <atomic>

namespace audio {

// Hands objects from the render thread to a thread that may free them. Items
// are linked through their own `retiredNext` pointer, so pushing never
// allocates, never locks and never fails; the freeing thread takes them all at once.
template <typename T> class RetirementStack {
public:
    RetirementStack() = default;
    RetirementStack(const RetirementStack&) = delete;
    RetirementStack& operator=(const RetirementStack&) = delete;

    void push(T* item) {
        T* head = head_.load(std::memory_order_relaxed);
        do {
            item->retiredNext = head;
        } while (
            !head_.compare_exchange_weak(head, item, std::memory_order_release, std::memory_order_relaxed));
    }

    // Every item pushed so far, linked through retiredNext, newest first.
    T* takeAll() { return head_.exchange(nullptr, std::memory_order_acquire); }

    bool empty() const { return head_.load(std::memory_order_acquire) == nullptr; }

private:
    std::atomic<T*> head_{nullptr};
};

} // namespace audio
