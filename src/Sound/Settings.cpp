/*
 * Keeps the app's settings in user defaults. One settings list is expanded by macros four times:
 * into a holder per setting, into registered defaults, into getters and setters, and into the
 * reset and effective-value lists. Each holder either keeps the first value read or reads the
 * store on every get. Reads are clamped by range checks that fall back to a fixed value.
 */
#include "Sound/Settings.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <type_traits>

#include "Support/SystemUtils.h"
#include "foundation/Device.h"
#include "foundation/UserDefaults.h"

namespace tessaly {

namespace {

using foundation::UserDefaults;

UserDefaults& defaults() {
    return UserDefaults::standard();
}

// The value a setting is stored as: enumerations by their raw value.
template <typename T> UserDefaults::Value storedForm(T value) {
    // Enumerations go to the store as their int raw value, matching how they are read back.
    if constexpr (std::is_enum_v<T>)
        return static_cast<int>(value);
    else
        return value;
}

// The stored value when it lies within [lowest, highest], else the fallback (a NaN or an
// infinity too). Whole numbers and enumerations are read as the store reads integers: truncated,
// saturating; a Bool as the store reads it.
template <typename T> T storedValue(const char* key, double lowest, double highest, T fallback) {
    // A bool has no range to check and returns what the store gives.
    if constexpr (std::is_same_v<T, bool>) {
        return defaults().boolForKey(key);
    } else if constexpr (std::is_floating_point_v<T>) {
        // A NaN fails both comparisons and yields the fallback.
        double value = defaults().doubleForKey(key);
        return value >= lowest && value <= highest ? static_cast<T>(value) : fallback;
    } else {
        auto whole = defaults().integerForKey(key);
        // The integer is compared as a double: with bounds 0 and 4, a stored 7 gives the fallback.
        return double(whole) >= lowest && double(whole) <= highest ? static_cast<T>(whole) : fallback;
    }
}

// A setting loaded on its first read and then kept; assigning it changes only the kept value.
template <typename T> class KeptSetting {
public:
    using Loader = T (*)();
    KeptSetting(const char*, Loader load) : load_(load) {}
    T get() {
        // The lock makes concurrent first reads call the loader once.
        std::lock_guard lock(mutex_);
        // Loaded at most once until reset clears the kept value.
        if (!value_) value_ = load_();
        return *value_;
    }
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = value;
    }
    void reset() {
        std::lock_guard lock(mutex_);
        value_.reset();
    }

private:
    std::mutex mutex_;
    Loader load_;
    std::optional<T> value_;
};

// A setting read from the store on every use and written to it by its setter.
template <typename T> class EachUseSetting {
public:
    using Loader = T (*)();
    EachUseSetting(const char* key, Loader load) : key_(key), load_(load) {}
    T get() { return load_(); }
    // Writes straight to the store; the next get reads it back through the range check.
    void set(T value) { defaults().setObject(key_, storedForm(value)); }
    // Nothing is kept, so there is nothing to drop.
    void reset() {}

private:
    const char* key_;
    Loader load_;
};

bool isPhone() {
    return foundation::Device::idiom() == foundation::UserInterfaceIdiom::phone;
}

double screenLongSide() {
    auto screen = foundation::Device::screenSize();
    return std::max(screen.width, screen.height);
}

long long registeredNumberOfRows() {
    // A pad gets two rows, every other idiom one.
    return foundation::Device::idiom() == foundation::UserInterfaceIdiom::pad ? 2 : 1;
}

long long registeredWhiteKeysOnScreen() {
    return Settings::defaultWhiteKeysOnScreenLandscape(screenLongSide(), isPhone());
}

// Defines one holder per listed setting, kept or read on each use by its reading argument. Its
// captureless lambda converts to the Loader function pointer and reads the key with that setting's
// bounds and fallback.
#define TESSALY_SETTING_STORE(Type, name, setter, reading, registered, lowest, highest, fallback)            \
    reading##Setting<Type> name##Value(                                                                      \
        SettingsKey::name, [] { return storedValue<Type>(SettingsKey::name, lowest, highest, fallback); });
TESSALY_STORED_SETTINGS(TESSALY_SETTING_STORE)
#undef TESSALY_SETTING_STORE

} // namespace

int Settings::defaultWhiteKeysOnScreenLandscape(double longSide, bool phoneIdiom) {
    // Long side 667 gives 10; 736 gives 11 on a phone and 10 elsewhere; 800 or more gives 12.
    if (longSide < 568) return 8;
    if (longSide < 667) return 9;
    if (longSide < 736) return 10;
    if (longSide < 800) return phoneIdiom ? 11 : 10;
    return 12;
}

int Settings::defaultWhiteKeysOnScreenPortrait(double longSide, bool phoneIdiom) {
    // Landscape counts run from 8 to 12, so the product is at most 5.52, truncates to 5, and the
    // result is 7.
    return std::max(7, static_cast<int>(defaultWhiteKeysOnScreenLandscape(longSide, phoneIdiom) * 0.46));
}

int Settings::defaultBufferLength(int generation) {
    // Generations 9 to 11 get 7, all others 6.
    return generation >= 9 && generation <= 11 ? 7 : 6;
}

void Settings::registerDefaultSettings() {
    // List entries are assigned after these three, so a key in both takes the list's default.
    UserDefaults::Value registered = {
        {SettingsKey::allowPortraitMode, false},
        {SettingsKey::whiteKeysOnScreenPortrait,
         defaultWhiteKeysOnScreenPortrait(screenLongSide(), isPhone())},
        {SettingsKey::numberOfRowsPortrait, 2},
    };
#define TESSALY_REGISTERED_SETTING(Type, name, setter, reading, registeredDefault, lowest, highest,          \
                                   fallback)                                                                 \
    registered[SettingsKey::name] = storedForm<Type>(registeredDefault);
    TESSALY_STORED_SETTINGS(TESSALY_REGISTERED_SETTING)
#undef TESSALY_REGISTERED_SETTING
    defaults().registerDefaults(registered);
}

// Getters go through the holder; a kept setting's setter changes memory only, an each-use setter
// writes the store.
#define TESSALY_SETTING_ACCESSORS(Type, name, setter, reading, registered, lowest, highest, fallback)        \
    Type Settings::name() {                                                                                  \
        return name##Value.get();                                                                            \
    }                                                                                                        \
    void Settings::setter(Type value) {                                                                      \
        name##Value.set(value);                                                                              \
    }
TESSALY_STORED_SETTINGS(TESSALY_SETTING_ACCESSORS)
#undef TESSALY_SETTING_ACCESSORS

bool Settings::isNotchedPhone() {
    // Any idiom other than phone is never notched.
    if (!isPhone()) return false;
    double height = foundation::Device::screenSize().height;
    // Only these four heights count as unnotched; any other phone height, such as 812, counts as
    // notched.
    return height != 480 && height != 568 && height != 667 && height != 736;
}

double Settings::sideInset() {
    if (!isNotchedPhone()) return 0;
    auto screen = foundation::Device::screenSize();
    // A short side of 375 gives an inset of 191.25.
    return 0.51 * std::min(screen.width, screen.height);
}

nlohmann::json Settings::effectiveValues() {
    // Filled through each getter, so kept settings report their kept value and enumerations their
    // raw int.
    UserDefaults::Value values = UserDefaults::Value::object();
#define TESSALY_EFFECTIVE_SETTING(Type, name, setter, reading, registered, lowest, highest, fallback)        \
    values[SettingsKey::name] = storedForm(name());
    TESSALY_STORED_SETTINGS(TESSALY_EFFECTIVE_SETTING)
#undef TESSALY_EFFECTIVE_SETTING
    return values;
}

void Settings::reset() {
#define TESSALY_RESET_SETTING(Type, name, setter, reading, registered, lowest, highest, fallback)            \
    name##Value.reset();
    // Drops each kept value so the next get reloads it from the store; each-use settings are
    // unaffected.
    TESSALY_STORED_SETTINGS(TESSALY_RESET_SETTING)
#undef TESSALY_RESET_SETTING
}

} // namespace tessaly
