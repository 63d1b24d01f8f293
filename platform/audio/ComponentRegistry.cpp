/*
 * Keeps a process-wide list of unit factories keyed by type, subtype and manufacturer. Registering
 * replaces any entry with the same key. instantiate copies the matching factory under the lock,
 * then builds and initialises the unit outside it and reports the unit or an error through the
 * optional completion.
 */
#include "audio/ComponentRegistry.h"

#include <mutex>
#include <vector>

namespace audio {

namespace {
struct Entry {
    ComponentRegistry::Registration registration;
    ComponentRegistry::Factory factory;
};

// The mutex and the list are function-local statics, so they are constructed on first use whatever
// the order of static initialisation across files.
std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<Entry>& entries() {
    static std::vector<Entry> list;
    return list;
}

// Flags and flag masks are ignored: two descriptions differing only in flags match.
bool sameComponent(const ComponentDescription& a, const ComponentDescription& b) {
    return a.componentType == b.componentType && a.componentSubType == b.componentSubType &&
           a.componentManufacturer == b.componentManufacturer;
}
} // namespace

void ComponentRegistry::registerSubclass(Factory factory, const ComponentDescription& description,
                                         const std::string& name, uint32_t version) {
    std::lock_guard lock(registryMutex());
    auto& list = entries();
    // Erasing before appending keeps at most one entry per key.
    std::erase_if(
        list, [&](const Entry& entry) { return sameComponent(entry.registration.description, description); });
    list.push_back({{description, name, version}, std::move(factory)});
}

void ComponentRegistry::instantiate(const ComponentDescription& description, uint32_t options,
                                    const Completion& completion) {
    Factory factory;
    {
        std::lock_guard lock(registryMutex());
        for (const auto& entry : entries()) {
            if (sameComponent(entry.registration.description, description)) factory = entry.factory;
        }
    }
    foundation::Error error;
    if (!factory) {
        error.domain = "audio.ComponentRegistry";
        error.code = -1;
        error.localizedDescription = "No audio component is registered under this description.";
        // Without a completion the outcome is simply dropped.
        if (completion) completion(nullptr, &error);
        return;
    }
    // The factory, initialisation and completion all run outside the non-recursive mutex. Any of
    // them may therefore call back into the registry without deadlocking.
    auto unit = factory();
    if (!unit || !unit->initWithComponentDescription(description, options, &error)) {
        if (completion) completion(nullptr, &error);
        return;
    }
    if (completion) completion(std::move(unit), nullptr);
}

std::optional<ComponentRegistry::Registration>
ComponentRegistry::registration(const ComponentDescription& description) {
    std::lock_guard lock(registryMutex());
    for (const auto& entry : entries()) {
        if (sameComponent(entry.registration.description, description)) return entry.registration;
    }
    return std::nullopt;
}

} // namespace audio
