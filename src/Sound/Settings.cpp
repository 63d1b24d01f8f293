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

// One stored setting: loaded by its rule on the first read, then kept.
template <typename T> class CachedSetting {
public:
    using Loader = T (*)();
    explicit CachedSetting(Loader load) : load_(load) {}
    T get() {
        std::lock_guard lock(mutex_);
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

UserDefaults& defaults() {
    return UserDefaults::standard();
}

// Rules by which a stored value becomes a setting's value.
auto storedBool() {
    return [](const char* key) { return defaults().boolForKey(key); };
}

// A number within [lowest, highest], else the fallback (a NaN or an infinity too). A whole
// number is read as the store reads integers: truncated, saturating.
template <typename Number> auto storedNumber(double lowest, double highest, Number fallback) {
    return [=](const char* key) -> Number {
        if constexpr (std::is_integral_v<Number>) {
            auto whole = defaults().integerForKey(key);
            return whole >= lowest && whole <= highest ? static_cast<Number>(whole) : fallback;
        } else {
            double value = defaults().doubleForKey(key);
            return value >= lowest && value <= highest ? value : fallback;
        }
    };
}

template <typename Case> auto storedCase(std::optional<Case> (*fromRaw)(long long), Case fallback) {
    return [=](const char* key) { return fromRaw(defaults().integerForKey(key)).value_or(fallback); };
}

// The value a registered default is stored as: enumerations by their raw value.
template <typename T> UserDefaults::Value storedForm(T value) {
    if constexpr (std::is_enum_v<T>)
        return static_cast<int>(value);
    else
        return value;
}

#define TESSALY_CACHED_SETTING(Type, name, setter, registered, rule)                                         \
    CachedSetting<Type> name##Value([] { return rule(SettingsKey::name); });
TESSALY_STORED_SETTINGS(TESSALY_CACHED_SETTING)
#undef TESSALY_CACHED_SETTING

bool isPhone() {
    return foundation::Device::idiom() == foundation::UserInterfaceIdiom::phone;
}

} // namespace

int Settings::defaultWhiteKeysOnScreenLandscape(double longSide, bool phoneIdiom) {
    if (longSide < 568) return 8;
    if (longSide < 667) return 9;
    if (longSide < 736) return 10;
    if (longSide < 800) return phoneIdiom ? 11 : 10;
    return 12;
}

int Settings::defaultWhiteKeysOnScreenPortrait(double longSide, bool phoneIdiom) {
    return std::max(7, static_cast<int>(defaultWhiteKeysOnScreenLandscape(longSide, phoneIdiom) * 0.46));
}

int Settings::defaultBufferLength(int generation) {
    return generation >= 9 && generation <= 11 ? 7 : 6;
}

void Settings::registerDefaultSettings() {
    auto screen = foundation::Device::screenSize();
    double longSide = std::max(screen.width, screen.height);
    bool phone = isPhone();
    UserDefaults::Value registered = {
        {SettingsKey::allowPortraitMode, false},
        {SettingsKey::whiteKeysOnScreenLandscape, defaultWhiteKeysOnScreenLandscape(longSide, phone)},
        {SettingsKey::whiteKeysOnScreenPortrait, defaultWhiteKeysOnScreenPortrait(longSide, phone)},
        {SettingsKey::numberOfRowsLandscape,
         foundation::Device::idiom() == foundation::UserInterfaceIdiom::pad ? 2 : 1},
        {SettingsKey::numberOfRowsPortrait, 2},
    };
#define TESSALY_REGISTERED_SETTING(Type, name, setter, registeredDefault, rule)                              \
    registered[SettingsKey::name] = storedForm<Type>(registeredDefault);
    TESSALY_STORED_SETTINGS(TESSALY_REGISTERED_SETTING)
#undef TESSALY_REGISTERED_SETTING
    defaults().registerDefaults(registered);
}

#define TESSALY_SETTING_ACCESSORS(Type, name, setter, registered, rule)                                      \
    Type Settings::name() {                                                                                  \
        return name##Value.get();                                                                            \
    }                                                                                                        \
    void Settings::setter(Type value) {                                                                      \
        name##Value.set(value);                                                                              \
    }
TESSALY_STORED_SETTINGS(TESSALY_SETTING_ACCESSORS)
#undef TESSALY_SETTING_ACCESSORS

long long Settings::numberOfRows() {
    return defaults().integerForKey(SettingsKey::numberOfRowsLandscape);
}
void Settings::setNumberOfRows(long long value) {
    defaults().setInteger(SettingsKey::numberOfRowsLandscape, value);
}
long long Settings::whiteKeysOnScreen() {
    return defaults().integerForKey(SettingsKey::whiteKeysOnScreenLandscape);
}
void Settings::setWhiteKeysOnScreen(long long value) {
    defaults().setInteger(SettingsKey::whiteKeysOnScreenLandscape, value);
}

bool Settings::isNotchedPhone() {
    if (!isPhone()) return false;
    double height = foundation::Device::screenSize().height;
    return height != 480 && height != 568 && height != 667 && height != 736;
}

double Settings::sideInset() {
    if (!isNotchedPhone()) return 0;
    auto screen = foundation::Device::screenSize();
    return 0.51 * std::min(screen.width, screen.height);
}

nlohmann::json Settings::effectiveValues() {
    UserDefaults::Value values = UserDefaults::Value::object();
#define TESSALY_EFFECTIVE_SETTING(Type, name, setter, registered, rule)                                      \
    values[SettingsKey::name] = storedForm(name());
    TESSALY_STORED_SETTINGS(TESSALY_EFFECTIVE_SETTING)
#undef TESSALY_EFFECTIVE_SETTING
    return values;
}

void Settings::reset() {
#define TESSALY_RESET_SETTING(Type, name, setter, registered, rule) name##Value.reset();
    TESSALY_STORED_SETTINGS(TESSALY_RESET_SETTING)
#undef TESSALY_RESET_SETTING
}

} // namespace tessaly
