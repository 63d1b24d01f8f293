#pragma once

#include "audio/AudioUnitBase.h"
#include "audio/ComponentDescription.h"
#include "foundation/Error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace audio {

// The process's audio components: classes registered under a component
// description and instantiated in process by description.
class ComponentRegistry {
public:
    using Factory = std::function<std::shared_ptr<AudioUnitBase>()>;
    using Completion =
        std::function<void(std::shared_ptr<AudioUnitBase> unit, const foundation::Error* error)>;

    struct Registration {
        ComponentDescription description;
        std::string name;
        uint32_t version = 0;
    };

    // Registers (or registers again, replacing) a class under a description.
    static void registerSubclass(Factory factory, const ComponentDescription& description,
                                 const std::string& name, uint32_t version);

    template <typename Unit>
    static void registerSubclass(const ComponentDescription& description, const std::string& name,
                                 uint32_t version) {
        registerSubclass([] { return std::make_shared<Unit>(); }, description, name, version);
    }

    // Constructs and initialises the class registered under the description;
    // the completion runs before this returns, with the unit or an error.
    static void instantiate(const ComponentDescription& description, uint32_t options,
                            const Completion& completion);

    static std::optional<Registration> registration(const ComponentDescription& description);
};

} // namespace audio
