/*
 * Runs or cancels a stored block at most once, releasing it either way.
 */
#include "foundation/DispatchWorkItem.h"

namespace foundation {

void DispatchWorkItem::perform() {
    auto block = std::move(block_);
    block_ = nullptr;
    if (block && !cancelled_) block();
}

void DispatchWorkItem::cancel() {
    cancelled_ = true;
    block_ = nullptr;
}

} // namespace foundation
