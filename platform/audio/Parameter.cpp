/*
 * Parameter reads and writes go through the owning tree when one is attached. Reads ask the tree's
 * provider first, writes store the value and then notify the tree's observers, and text comes from
 * the tree's callback.
 */
#include "audio/Parameter.h"

#include "audio/ParameterTree.h"

#include <algorithm>
#include <cmath>

namespace audio {

Parameter::Parameter(std::string identifier, std::string name, ParameterAddress address, float minValue,
                     float maxValue, ParameterUnit unit, std::optional<std::string> unitName, uint32_t flags,
                     std::vector<std::string> valueStrings, std::vector<ParameterAddress> dependentParameters)
    : identifier_(std::move(identifier)), name_(std::move(name)), address_(address), minValue_(minValue),
      maxValue_(maxValue), unit_(unit), unitName_(std::move(unitName)), flags_(flags),
      valueStrings_(std::move(valueStrings)), dependentParameters_(std::move(dependentParameters)) {}

float Parameter::value() const {
    if (tree_) {
        // With no provider set the tree gives nothing back, and the stored value is returned
        // instead.
        if (const auto provided = tree_->providedValue(*this)) return *provided;
    }
    return storedValue();
}

void Parameter::setValue(float value) {
    if (std::isnan(value)) return;
    // std::clamp needs minValue_ no greater than maxValue_. With a range of 0 to 1, a write of 1.5
    // stores 1, and observers receive the clamped value rather than the one passed in.
    value = std::clamp(value, minValue_, maxValue_);
    stored_.store(value, std::memory_order_relaxed);
    if (tree_) tree_->valueWritten(*this, value);
}

std::string Parameter::stringFromValue(std::optional<float> value) const {
    if (tree_) return tree_->text(*this, value);
    return ParameterTree::defaultStringFromValue(*this, value.value_or(this->value()));
}

} // namespace audio
