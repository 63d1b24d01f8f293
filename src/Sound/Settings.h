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

// The stored settings, one row each: type, name (its user-defaults key is SettingsKey::name),
// setter, registered default, and the rule that turns the stored value into the setting's value
// (out-of-range and unreadable values give the rule's fallback).
#define TESSALY_STORED_SETTINGS(X)                                                                           \
    X(bool, showScrollbar, setShowScrollbar, true, storedBool())                                             \
    X(bool, deferSystemGestures, setDeferSystemGestures, false, storedBool())                                \
    X(KeyLabelType, keyLabelType, setKeyLabelType, KeyLabelType::plainSingle,                                \
      storedCase(keyLabelTypeFromRaw, KeyLabelType::plainSingle))                                            \
    X(bool, showSustainPedal, setShowSustainPedal, false, storedBool())                                      \
    X(bool, scrollWithFinger, setScrollWithFinger, true, storedBool())                                       \
    X(bool, lockRows, setLockRows, true, storedBool())                                                       \
    X(double, transpose, setTranspose, 0.0, storedNumber(-maximumTranspose, maximumTranspose, 0.0))          \
    X(double, fineTuning, setFineTuning, 0.0, storedNumber(-maximumFineTuning, maximumFineTuning, 0.0))      \
    X(ReleaseDuration, releaseDuration, setReleaseDuration, ReleaseDuration::normal,                         \
      storedCase(releaseDurationFromRaw, ReleaseDuration::normal))                                           \
    X(int, bufferLength, setBufferLength, defaultBufferLength(deviceGeneration()), storedNumber(5, 12, 6))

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
    // fineTuning() in cents, bufferLength() the exponent of the audio buffer (2^n samples, 5-12).
#define TESSALY_SETTING_ACCESSORS(Type, name, setter, registered, rule)                                      \
    static Type name();                                                                                      \
    static void setter(Type value);
    TESSALY_STORED_SETTINGS(TESSALY_SETTING_ACCESSORS)
#undef TESSALY_SETTING_ACCESSORS
    // Always false: the application stays in landscape.
    static bool allowPortraitMode() {
        return false;
    }

    // Read from and written to the user defaults on every use, without clamping.
    static long long numberOfRows();
    static void setNumberOfRows(long long value);
    static long long whiteKeysOnScreen();
    static void setWhiteKeysOnScreen(long long value);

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
