#pragma once

#include "audio/Parameter.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace audio {

// A flat tree of parameters with the hooks of its owner: a value observer told
// of every write, a value provider asked for every read, a value-to-text
// callback, and further observers that any client may add.
class ParameterTree {
public:
    using ValueObserver = std::function<void(const Parameter&, float)>;
    using ValueProvider = std::function<float(const Parameter&)>;
    using StringFromValue = std::function<std::string(const Parameter&, std::optional<float>)>;
    using ObserverToken = uint64_t;

    static std::shared_ptr<Parameter> createParameter(std::string identifier, std::string name,
                                                      ParameterAddress address, float minValue,
                                                      float maxValue, ParameterUnit unit,
                                                      std::optional<std::string> unitName, uint32_t flags,
                                                      std::vector<std::string> valueStrings = {},
                                                      std::vector<ParameterAddress> dependentParameters = {});

    // A tree over the given parameters, with the framework's value-to-text callback.
    static std::shared_ptr<ParameterTree> createTree(std::vector<std::shared_ptr<Parameter>> children);

    ~ParameterTree();
    ParameterTree(const ParameterTree&) = delete;
    ParameterTree& operator=(const ParameterTree&) = delete;

    const std::vector<std::shared_ptr<Parameter>>& allParameters() const { return children_; }
    std::shared_ptr<Parameter> parameterWithAddress(ParameterAddress address) const;
    // Look-up by identifier.
    std::shared_ptr<Parameter> valueForKey(const std::string& identifier) const;

    void setImplementorValueObserver(ValueObserver observer);
    void setImplementorValueProvider(ValueProvider provider);
    void setImplementorStringFromValueCallback(StringFromValue callback);

    ObserverToken tokenByAddingParameterObserver(std::function<void(ParameterAddress, float)> observer);
    void removeParameterObserver(ObserverToken token);

    // The framework's text for a value: the value string at its index when the
    // parameter has value strings, else three decimals.
    static std::string defaultStringFromValue(const Parameter& parameter, float value);

private:
    friend class Parameter;
    explicit ParameterTree(std::vector<std::shared_ptr<Parameter>> children);

    void valueWritten(const Parameter& parameter, float value);
    std::optional<float> providedValue(const Parameter& parameter) const;
    std::string text(const Parameter& parameter, std::optional<float> value) const;

    std::vector<std::shared_ptr<Parameter>> children_;
    mutable std::mutex mutex_;
    ValueObserver valueObserver_;
    ValueProvider valueProvider_;
    StringFromValue stringFromValue_;
    std::vector<std::pair<ObserverToken, std::function<void(ParameterAddress, float)>>> observers_;
    ObserverToken nextToken_ = 1;
};

} // namespace audio
