#include "Sound/Settings.h"

#include <algorithm>
#include <mutex>
#include <optional>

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

CachedSetting<bool> showScrollbarValue([] { return defaults().boolForKey(SettingsKey::showScrollbar); });
CachedSetting<bool> deferSystemGesturesValue([] {
    return defaults().boolForKey(SettingsKey::deferSystemGestures);
});
CachedSetting<KeyLabelType> keyLabelTypeValue([] {
    return keyLabelTypeFromRaw(defaults().integerForKey(SettingsKey::keyLabelType))
        .value_or(KeyLabelType::plainSingle);
});
CachedSetting<bool> showSustainPedalValue([] {
    return defaults().boolForKey(SettingsKey::showSustainPedal);
});
CachedSetting<bool> scrollWithFingerValue([] {
    return defaults().boolForKey(SettingsKey::scrollWithFinger);
});
CachedSetting<bool> lockRowsValue([] { return defaults().boolForKey(SettingsKey::lockRows); });
CachedSetting<double> transposeValue([] { return defaults().doubleForKey(SettingsKey::transpose); });
CachedSetting<double> fineTuningValue([] { return defaults().doubleForKey(SettingsKey::fineTuning); });
CachedSetting<ReleaseDuration> releaseDurationValue([] {
    return releaseDurationFromRaw(defaults().integerForKey(SettingsKey::releaseDuration))
        .value_or(ReleaseDuration::normal);
});
CachedSetting<int> bufferLengthValue([] {
    auto raw = defaults().integerForKey(SettingsKey::bufferLength);
    return raw >= 5 && raw <= 12 ? static_cast<int>(raw) : 6;
});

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
    defaults().registerDefaults({
        {SettingsKey::keyLabelType, static_cast<int>(KeyLabelType::plainSingle)},
        {SettingsKey::showSustainPedal, false},
        {SettingsKey::scrollWithFinger, true},
        {SettingsKey::lockRows, true},
        {SettingsKey::transpose, 0.0},
        {SettingsKey::fineTuning, 0.0},
        {SettingsKey::showScrollbar, true},
        {SettingsKey::deferSystemGestures, false},
        {SettingsKey::allowPortraitMode, false},
        {SettingsKey::releaseDuration, static_cast<int>(ReleaseDuration::normal)},
        {SettingsKey::bufferLength, defaultBufferLength(deviceGeneration())},
        {SettingsKey::whiteKeysOnScreenLandscape, defaultWhiteKeysOnScreenLandscape(longSide, phone)},
        {SettingsKey::whiteKeysOnScreenPortrait, defaultWhiteKeysOnScreenPortrait(longSide, phone)},
        {SettingsKey::numberOfRowsLandscape,
         foundation::Device::idiom() == foundation::UserInterfaceIdiom::pad ? 2 : 1},
        {SettingsKey::numberOfRowsPortrait, 2},
    });
}

bool Settings::showScrollbar() {
    return showScrollbarValue.get();
}
void Settings::setShowScrollbar(bool value) {
    showScrollbarValue.set(value);
}
bool Settings::deferSystemGestures() {
    return deferSystemGesturesValue.get();
}
void Settings::setDeferSystemGestures(bool value) {
    deferSystemGesturesValue.set(value);
}
KeyLabelType Settings::keyLabelType() {
    return keyLabelTypeValue.get();
}
void Settings::setKeyLabelType(KeyLabelType value) {
    keyLabelTypeValue.set(value);
}
bool Settings::showSustainPedal() {
    return showSustainPedalValue.get();
}
void Settings::setShowSustainPedal(bool value) {
    showSustainPedalValue.set(value);
}
bool Settings::scrollWithFinger() {
    return scrollWithFingerValue.get();
}
void Settings::setScrollWithFinger(bool value) {
    scrollWithFingerValue.set(value);
}
bool Settings::lockRows() {
    return lockRowsValue.get();
}
void Settings::setLockRows(bool value) {
    lockRowsValue.set(value);
}
double Settings::transpose() {
    return transposeValue.get();
}
void Settings::setTranspose(double value) {
    transposeValue.set(value);
}
double Settings::fineTuning() {
    return fineTuningValue.get();
}
void Settings::setFineTuning(double value) {
    fineTuningValue.set(value);
}
ReleaseDuration Settings::releaseDuration() {
    return releaseDurationValue.get();
}
void Settings::setReleaseDuration(ReleaseDuration value) {
    releaseDurationValue.set(value);
}
int Settings::bufferLength() {
    return bufferLengthValue.get();
}
void Settings::setBufferLength(int value) {
    bufferLengthValue.set(value);
}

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

void Settings::reset() {
    showScrollbarValue.reset();
    deferSystemGesturesValue.reset();
    keyLabelTypeValue.reset();
    showSustainPedalValue.reset();
    scrollWithFingerValue.reset();
    lockRowsValue.reset();
    transposeValue.reset();
    fineTuningValue.reset();
    releaseDurationValue.reset();
    bufferLengthValue.reset();
}

} // namespace tessaly
