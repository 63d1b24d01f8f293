#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace audio {

class ParameterTree;

using ParameterAddress = uint64_t;

enum class ParameterUnit {
    generic,
    indexed,
    boolean,
    percent,
    seconds,
    sampleFrames,
    hertz,
    cents,
    relativeSemitones,
    midiNoteNumber,
    decibels,
    linearGain,
    ratio,
};

// Parameter flags, combined with |.
enum ParameterFlags : uint32_t {
    parameterCanRamp = 1u << 25,
    parameterIsReadable = 1u << 30,
    parameterIsWritable = 1u << 31,
};

// One parameter of a tree: identity, range, unit and flags, and a value that
// the tree's owner provides and observes. Written values are clamped to the
// range; NaN is ignored.
class Parameter {
public:
    Parameter(std::string identifier, std::string name, ParameterAddress address, float minValue,
              float maxValue, ParameterUnit unit, std::optional<std::string> unitName, uint32_t flags,
              std::vector<std::string> valueStrings, std::vector<ParameterAddress> dependentParameters);

    const std::string& identifier() const { return identifier_; }
    const std::string& displayName() const { return name_; }
    ParameterAddress address() const { return address_; }
    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    ParameterUnit unit() const { return unit_; }
    const std::optional<std::string>& unitName() const { return unitName_; }
    uint32_t flags() const { return flags_; }
    const std::vector<std::string>& valueStrings() const { return valueStrings_; }
    const std::vector<ParameterAddress>& dependentParameters() const { return dependentParameters_; }

    float value() const;
    void setValue(float value);
    // The text of the given value, or of the current value when none is given.
    std::string stringFromValue(std::optional<float> value = std::nullopt) const;

    // The last value written, whatever the provider reports.
    float storedValue() const { return stored_.load(std::memory_order_relaxed); }

private:
    friend class ParameterTree;

    std::string identifier_;
    std::string name_;
    ParameterAddress address_;
    float minValue_;
    float maxValue_;
    ParameterUnit unit_;
    std::optional<std::string> unitName_;
    uint32_t flags_;
    std::vector<std::string> valueStrings_;
    std::vector<ParameterAddress> dependentParameters_;
    std::atomic<float> stored_{0.0f};
    ParameterTree* tree_ = nullptr;
};

} // namespace audio
