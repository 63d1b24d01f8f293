#pragma once

#include "Sound/KeyLabelType.h"
#include "Sound/ReleaseDuration.h"

namespace tessaly {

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

// The user's choices and the screen-layout values every screen needs. Each stored setting is
// read from the user defaults on its first use in the process and kept; assigning one changes
// only the kept value (the settings page stores the default itself). The application runs in
// landscape, so the per-orientation values use their landscape keys.
class Settings {
public:
    Settings() = delete;

    // Registers the default of every settings key; called once at launch before any read.
    static void registerDefaultSettings();

    static bool showScrollbar();
    static void setShowScrollbar(bool value);
    static bool deferSystemGestures();
    static void setDeferSystemGestures(bool value);
    static KeyLabelType keyLabelType();
    static void setKeyLabelType(KeyLabelType value);
    static bool showSustainPedal();
    static void setShowSustainPedal(bool value);
    static bool scrollWithFinger();
    static void setScrollWithFinger(bool value);
    static bool lockRows();
    static void setLockRows(bool value);
    static double transpose(); // semitones
    static void setTranspose(double value);
    static double fineTuning(); // cents
    static void setFineTuning(double value);
    static ReleaseDuration releaseDuration();
    static void setReleaseDuration(ReleaseDuration value);
    // The audio buffer holds 2^bufferLength samples; 5 to 12.
    static int bufferLength();
    static void setBufferLength(int value);
    // Always false: the application stays in landscape.
    static bool allowPortraitMode() { return false; }

    // Read from and written to the user defaults on every use, without clamping.
    static long long numberOfRows();
    static void setNumberOfRows(long long value);
    static long long whiteKeysOnScreen();
    static void setWhiteKeysOnScreen(long long value);

    static bool isLandscape() { return true; }
    static bool isPortrait() { return false; }
    static double topInset() { return 0; }
    static double headerHeight() { return 40; }
    static bool isNotchedPhone();
    static double sideInset();

    // Defaults registered for a screen whose long side is `longSide` points.
    static int defaultWhiteKeysOnScreenLandscape(double longSide, bool phoneIdiom);
    static int defaultWhiteKeysOnScreenPortrait(double longSide, bool phoneIdiom);
    static int defaultBufferLength(int generation);

    // Forgets every kept value so the next read loads it again; for tests.
    static void reset();
};

} // namespace tessaly
