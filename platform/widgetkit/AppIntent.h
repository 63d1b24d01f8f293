#pragma once

#include "foundation/Error.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace widgetkit {

class IntentTask;

// How the system offers a parameter to the user when it asks for it.
enum class ParameterControlStyle { field, stepper, slider };

// What the system knows of one parameter: its title, the type of its value and its control.
struct IntentParameterDescription {
    std::string title;
    std::string valueType;
    ParameterControlStyle controlStyle = ParameterControlStyle::field;
};

// One integer parameter of an intent. Without a default it holds whatever the intent's
// initialiser set.
class IntegerIntentParameter {
public:
    IntegerIntentParameter(std::string title, ParameterControlStyle controlStyle)
        : description_{std::move(title), "integer", controlStyle} {}

    int value() const { return value_; }
    void setValue(int value) { value_ = value; }
    const IntentParameterDescription& description() const { return description_; }

private:
    IntentParameterDescription description_;
    int value_ = 0;
};

// An action the system performs on the user's behalf. perform runs on a task of the intent
// runtime; it returns an error instead of the (empty) result when it fails.
class AppIntent {
public:
    virtual ~AppIntent() = default;

    virtual const std::string& title() const = 0;
    // The parameters with their current values, as "title" and decimal value.
    virtual std::vector<std::pair<IntentParameterDescription, std::string>> parameterValues() const = 0;
    virtual std::optional<foundation::Error> perform(IntentTask& task) = 0;
};

// An intent that plays audio, which the system may run in the background.
class AudioPlaybackIntent : public AppIntent {};

// An intent type an extension carries: the system makes its intents with their plain
// initialiser before setting their parameters.
struct AppIntentType {
    std::string title;
    std::vector<IntentParameterDescription> parameters;
    std::function<std::shared_ptr<AppIntent>()> make;
};

} // namespace widgetkit
