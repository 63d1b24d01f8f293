#pragma once

#include <nlohmann/json_fwd.hpp>

#include "Sound/KeyLabelType.h"
#include "Sound/ReleaseDuration.h"

namespace tessaly {

// The sane bounds of the transposition: beyond them no note of the keyboard would sound. A stored
// value outside them loads as 0.
inline constexpr double maximumTranspose = 127;  // semitones
inline constexpr double maximumFineTuning = 100; // cents

// User-defaults keys of the settings.
namespace SettingsKey {
inline constexpr const char* showScrollbar = "showScrollbar";
inline constexpr const char* deferSystemGestures = "deferSystemGestures";
inline constexpr const char* keyLabelType = "keyLabelType";
inline constexpr const char* showSustainPedal = "showSustainPedal";
inline constexpr const char* scrollWithFinger = "scrollWithFinger";
inline constexpr const char* lockRows = "lockRows";
inline constexpr const char* transpose = "transpose";
inline constexpr const char* fineTuning = "fineTuning";
inline constexpr const char* releaseDuration = "releaseDuration";
inline constexpr const char* bufferLength = "bufferLength";
inline constexpr const char* allowPortraitMode = "allowPortraitMode";
inline constexpr const char* whiteKeysOnScreenPortrait = "whiteKeysOnScreen_portrait";
inline constexpr const char* whiteKeysOnScreenLandscape = "whiteKeysOnScreen_landscape";
inline constexpr const char* numberOfRowsPortrait = "numberOfRows_portrait";
inline constexpr const char* numberOfRowsLandscape = "numberOfRows_landscape";
} // namespace SettingsKey

// The values the application reads from the per-orientation keys: it runs in landscape only.
namespace SettingsKey {
inline constexpr const char* numberOfRows = numberOfRowsLandscape;
inline constexpr const char* whiteKeysOnScreen = whiteKeysOnScreenLandscape;
} // namespace SettingsKey

// The stored settings, one row each: type, name (its user-defaults key is SettingsKey::name),
// setter, when the store is read (Kept: on the first use, then the value is kept and a setter
// changes only that; EachUse: on every use, and the setter writes the store), the registered
// default, the lowest and the highest value accepted (an enumeration by its raw value), and what a
// stored value outside them, or one that reads as no number, loads as. A Bool takes every stored
// value as the store reads it (false or true), so its range is all there is.
#define TESSALY_STORED_SETTINGS(X)                                                                           \
    X(bool, showScrollbar, setShowScrollbar, Kept, true, 0, 1, true)                                         \
    X(bool, deferSystemGestures, setDeferSystemGestures, Kept, false, 0, 1, false)                           \
    X(KeyLabelType, keyLabelType, setKeyLabelType, Kept, KeyLabelType::plainSingle, 0, 3,                    \
      KeyLabelType::plainSingle)                                                                             \
    X(bool, showSustainPedal, setShowSustainPedal, Kept, false, 0, 1, false)                                 \
    X(bool, scrollWithFinger, setScrollWithFinger, Kept, true, 0, 1, true)                                   \
    X(bool, lockRows, setLockRows, Kept, true, 0, 1, true)                                                   \
    X(double, transpose, setTranspose, Kept, 0.0, -maximumTranspose, maximumTranspose, 0.0)                  \
    X(double, fineTuning, setFineTuning, Kept, 0.0, -maximumFineTuning, maximumFineTuning, 0.0)              \
    X(ReleaseDuration, releaseDuration, setReleaseDuration, Kept, ReleaseDuration::normal, 0, 4,             \
      ReleaseDuration::normal)                                                                               \
    X(int, bufferLength, setBufferLength, Kept, defaultBufferLength(deviceGeneration()), 5, 12, 6)           \
    X(long long, numberOfRows, setNumberOfRows, EachUse, registeredNumberOfRows(), 1, 2,                     \
      registeredNumberOfRows())                                                                              \
    X(long long, whiteKeysOnScreen, setWhiteKeysOnScreen, EachUse, registeredWhiteKeysOnScreen(), 7, 42,     \
      registeredWhiteKeysOnScreen())

// The user's choices and the screen-layout values every screen needs. Each stored setting is
// read from the user defaults on its first use in the process and kept; assigning one changes
// only the kept value (the settings page stores the default itself). The application runs in
// landscape, so the per-orientation values use their landscape keys.
class Settings {
public:
    Settings() = delete;

    // Registers the default of every settings key; called once at launch before any read.
    static void registerDefaultSettings();

    // A getter and a setter for each stored setting of the table: transpose() in semitones,
    // fineTuning() in cents, bufferLength() the exponent of the audio buffer (2^n samples, 5-12),
    // numberOfRows() and whiteKeysOnScreen() read from and written to the store on every use.
#define TESSALY_SETTING_ACCESSORS(Type, name, setter, reading, registered, lowest, highest, fallback)        \
    static Type name();                                                                                      \
    static void setter(Type value);
    TESSALY_STORED_SETTINGS(TESSALY_SETTING_ACCESSORS)
#undef TESSALY_SETTING_ACCESSORS
    // Always false: the application stays in landscape.
    static bool allowPortraitMode() {
        return false;
    }

    static bool isLandscape() {
        return true;
    }
    static bool isPortrait() {
        return false;
    }
    static double topInset() {
        return 0;
    }
    static double headerHeight() {
        return 40;
    }
    static bool isNotchedPhone();
    static double sideInset();

    // Defaults registered for a screen whose long side is `longSide` points.
    static int defaultWhiteKeysOnScreenLandscape(double longSide, bool phoneIdiom);
    static int defaultWhiteKeysOnScreenPortrait(double longSide, bool phoneIdiom);
    static int defaultBufferLength(int generation);

    // Every stored setting as it reads now, under its key, in the form it is stored in.
    static nlohmann::json effectiveValues();

    // Forgets every kept value so the next read loads it again; for tests.
    static void reset();
};

} // namespace tessaly
