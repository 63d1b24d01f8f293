/*
 * Owns a list of parameters and the hooks that Parameter calls through its back-pointer.
 * Construction links each child to the tree and destruction unlinks it, so the parameters are not
 * left pointing at this destroyed tree. The hooks and the observer list share one mutex. Each
 * dispatch copies what it needs under the lock and calls it after releasing the lock, so callbacks
 * may call back into the tree.
 */
#include "audio/ParameterTree.h"

#include <cmath>
#include <cstdio>

namespace audio {

std::shared_ptr<Parameter> ParameterTree::createParameter(std::string identifier, std::string name,
                                                          ParameterAddress address, float minValue,
                                                          float maxValue, ParameterUnit unit,
                                                          std::optional<std::string> unitName, uint32_t flags,
                                                          std::vector<std::string> valueStrings,
                                                          std::vector<ParameterAddress> dependentParameters) {
    return std::make_shared<Parameter>(std::move(identifier), std::move(name), address, minValue, maxValue,
                                       unit, std::move(unitName), flags, std::move(valueStrings),
                                       std::move(dependentParameters));
}

std::shared_ptr<ParameterTree> ParameterTree::createTree(std::vector<std::shared_ptr<Parameter>> children) {
    // The constructor is private, so make_shared cannot reach it; the default text callback is
    // installed right after construction.
    std::shared_ptr<ParameterTree> tree(new ParameterTree(std::move(children)));
    // When no value is given, this callback reads parameter.value(), which asks the tree's
    // provider.
    tree->setImplementorStringFromValueCallback([](const Parameter& parameter, std::optional<float> value) {
        return defaultStringFromValue(parameter, value.value_or(parameter.value()));
    });
    return tree;
}

ParameterTree::ParameterTree(std::vector<std::shared_ptr<Parameter>> children)
    : children_(std::move(children)) {
    for (auto& child : children_)
        child->tree_ = this;
}

ParameterTree::~ParameterTree() {
    for (auto& child : children_)
        child->tree_ = nullptr;
}

std::shared_ptr<Parameter> ParameterTree::parameterWithAddress(ParameterAddress address) const {
    // A linear scan. With duplicate addresses the first match in the list wins, and an unknown
    // address gives null.
    for (const auto& child : children_) {
        if (child->address() == address) return child;
    }
    return nullptr;
}

std::shared_ptr<Parameter> ParameterTree::valueForKey(const std::string& identifier) const {
    for (const auto& child : children_) {
        if (child->identifier() == identifier) return child;
    }
    return nullptr;
}

void ParameterTree::setImplementorValueObserver(ValueObserver observer) {
    std::lock_guard lock(mutex_);
    valueObserver_ = std::move(observer);
}

void ParameterTree::setImplementorValueProvider(ValueProvider provider) {
    std::lock_guard lock(mutex_);
    valueProvider_ = std::move(provider);
}

void ParameterTree::setImplementorStringFromValueCallback(StringFromValue callback) {
    std::lock_guard lock(mutex_);
    stringFromValue_ = std::move(callback);
}

ParameterTree::ObserverToken
ParameterTree::tokenByAddingParameterObserver(std::function<void(ParameterAddress, float)> observer) {
    std::lock_guard lock(mutex_);
    // Tokens start at 1 and count up, so each added observer gets its own token.
    const auto token = nextToken_++;
    observers_.emplace_back(token, std::move(observer));
    return token;
}

void ParameterTree::removeParameterObserver(ObserverToken token) {
    std::lock_guard lock(mutex_);
    // A token that is unknown or already removed erases nothing.
    std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

std::string ParameterTree::defaultStringFromValue(const Parameter& parameter, float value) {
    const auto& strings = parameter.valueStrings();
    if (!strings.empty()) {
        // The value is offset from the minimum and rounded: a minimum of 0 and a value of 1.6 give
        // index 2. An index outside the strings falls through to the numeric form.
        const auto index = static_cast<long>(std::lround(value - parameter.minValue()));
        if (index >= 0 && index < static_cast<long>(strings.size()))
            return strings[static_cast<size_t>(index)];
    }
    char text[64];
    // For example, 0.5 becomes "0.500".
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    return text;
}

void ParameterTree::valueWritten(const Parameter& parameter, float value) {
    ValueObserver observer;
    std::vector<std::function<void(ParameterAddress, float)>> observers;
    {
        std::lock_guard lock(mutex_);
        observer = valueObserver_;
        for (const auto& entry : observers_)
            observers.push_back(entry.second);
    }
    // The owner's observer hears first, then the added observers in the order they were added,
    // each with the clamped value.
    if (observer) observer(parameter, value);
    for (const auto& each : observers)
        each(parameter.address(), value);
}

std::optional<float> ParameterTree::providedValue(const Parameter& parameter) const {
    ValueProvider provider;
    {
        std::lock_guard lock(mutex_);
        provider = valueProvider_;
    }
    if (!provider) return std::nullopt;
    return provider(parameter);
}

std::string ParameterTree::text(const Parameter& parameter, std::optional<float> value) const {
    StringFromValue callback;
    {
        std::lock_guard lock(mutex_);
        callback = stringFromValue_;
    }
    if (callback) return callback(parameter, value);
    // Reached only when the callback was set to an empty function, since createTree installs one.
    return defaultStringFromValue(parameter, value.value_or(parameter.value()));
}

} // namespace audio
