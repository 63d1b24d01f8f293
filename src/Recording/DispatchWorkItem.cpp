/*
 * Runs a stored block at most once, and never once cancel has run.
 */
#include "Recording/DispatchWorkItem.h"

namespace tessaly {

void DispatchWorkItem::perform() {
    auto block = std::move(block_);
    block_ = nullptr;
    if (block && !cancelled_) block();
}

void DispatchWorkItem::cancel() {
    cancelled_ = true;
    block_ = nullptr;
}

} // namespace tessaly
