/*
 * Builds the settings page's rows from the current settings, each row carrying a closure that
 * stores a change in user defaults, sets it in Settings and passes it at once to the keyboard, the
 * shell controller or the sampler. Text rows also carry their option lists, and their closures
 * turn a chosen text back into a value by its position in the list or through the number parsers
 * below, falling back to a default when the text does not match. Only the buffer row can answer
 * replacement text, when the sound device keeps its old buffer. The number parsing and signed
 * formatting the rows share live here too.
 */
#include "Screens/Settings/SettingsRows.h"

#include "Keyboard/MainView.h"
#include "Players/Player.h"
#include "Screens/MainViewController.h"
#include "Screens/Settings/BufferLength.h"
#include "Screens/Toast.h"
#include "Sound/Sampler/Sampler.h"
#include "Sound/Settings.h"

#include "foundation/UserDefaults.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tessaly {

namespace {

// Positions match the raw key-label type: the current type picks its name by index, and a chosen
// name turns back into a raw value through indexOf.
const std::vector<std::string> keyLabelNames = {"None", "Only C, plain", "Each note, plain",
                                                "Each note, color"};
// The same positional mapping, for the release duration.
const std::vector<std::string> releaseNames = {"Short", "Normal", "Long", "Longer", "Infinite"};
const std::string noTransposition = "None";
// Taken when the white-keys text does not parse as an integer.
constexpr long long whiteKeysFallback = 9;
constexpr int bufferLengthFallback = 6;
// Buffer exponents offered: 2^5 = 32 up to 2^12 = 4096 samples, eight options.
constexpr int lowestBufferLength = 5, highestBufferLength = 12;

foundation::UserDefaults& defaults() {
    return foundation::UserDefaults::standard();
}

// The position of `text` among `options`, 0 when it is none of them.
long long indexOf(const std::vector<std::string>& options, const std::string& text) {
    auto at = std::find(options.begin(), options.end(), text);
    return at == options.end() ? 0 : at - options.begin();
}

void rebuildKeyboard() {
    // Nothing happens when there is no main view yet.
    if (auto mainView = MainView::shared()) mainView->setupKeyboardViews();
}

MainViewController* controller() {
    // Can be null; each caller checks before using it.
    return currentViewController();
}

// 26 options: 7 to 30 keys one by one, then 35 and 42.
std::vector<std::string> whiteKeyOptions() {
    std::vector<std::string> options;
    for (int keys = 7; keys <= 30; ++keys)
        options.push_back(std::to_string(keys));
    options.push_back("35");
    options.push_back("42");
    return options;
}

std::vector<std::string> signedOptions(int lowest, int highest, const std::string& zero) {
    std::vector<std::string> options;
    for (int v = lowest; v <= highest; ++v)
        options.push_back(v == 0 && !zero.empty() ? zero : signedText(v));
    return options;
}

// Texts for exponents 5 to 12 in order, so an option's position plus 5 is its exponent.
std::vector<std::string> bufferOptions(double rate) {
    std::vector<std::string> options;
    for (int r = lowestBufferLength; r <= highestBufferLength; ++r)
        options.push_back(bufferText(r, rate));
    return options;
}

// The text-row members stay empty; the page calls only `switched` for a row marked isSwitch.
SettingsRow switchRow(std::string title, bool on, std::function<void(bool)> switched) {
    SettingsRow row;
    row.title = std::move(title);
    row.isSwitch = true;
    row.on = on;
    row.switched = std::move(switched);
    return row;
}

// `switched` stays empty; the page calls only `chosen` for text rows.
SettingsRow textRow(std::string title, std::string value, std::vector<std::string> options,
                    std::function<std::optional<std::string>(const std::string&)> chosen) {
    SettingsRow row;
    row.title = std::move(title);
    row.value = std::move(value);
    row.options = std::move(options);
    row.chosen = std::move(chosen);
    return row;
}

std::optional<std::string> bufferLengthChosen(const std::vector<std::string>& options,
                                              const std::string& text) {
    // Position back to exponent: the second option gives 1 + 5 = 6, a 64-sample buffer; unmatched
    // text gives position 0 and so exponent 5.
    int r = int(indexOf(options, text)) + lowestBufferLength;
    if (r < lowestBufferLength || r > highestBufferLength) r = bufferLengthFallback;
    // changeBufferLength answers an exponent only when the device refused r and kept its old one;
    // otherwise r is the one in use.
    int kept = changeBufferLength(r).value_or(r);
    // The kept exponent is what reaches the settings and user defaults, so a refused choice is
    // never stored.
    Settings::setBufferLength(kept);
    defaults().setInteger(SettingsKey::bufferLength, kept);
    if (kept == r) return std::nullopt;
    const double rate = outputSampleRate();
    // At 48000 Hz, a refused 64 with 256 kept reads "The sound device refused a buffer of 64
    // samples (1.3 ms); it keeps 256 samples (5.3 ms)."
    Toast::show("The sound device refused a buffer of " + bufferText(r, rate) + "; it keeps " +
                bufferText(kept, rate) + ".");
    // The row shows this text in place of the refused choice.
    return bufferText(kept, rate);
}

} // namespace

std::optional<long long> parseInteger(const std::string& text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars reads a minus sign but not a plus, so one leading plus is skipped by hand: "+12"
    // gives 12.
    if (begin != end && *begin == '+') ++begin;
    long long value = 0;
    auto [at, error] = std::from_chars(begin, end, value);
    // Rejects an empty text or a lone "+", trailing characters as in "12a", and values out of
    // range for long long.
    if (error != std::errc() || at != end || begin == end) return std::nullopt;
    return value;
}

std::optional<double> parseNumber(const std::string& text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    double value = 0;
    // Fixed format reads no exponent, so "1e3" stops after "1" and fails the end check below.
    auto [at, error] = std::from_chars(begin, end, value, std::chars_format::fixed);
    // Infinities and NaN, which from_chars can read, are rejected as well as empty, partial or
    // out-of-range text.
    if (error != std::errc() || at != end || begin == end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string signedText(double value) {
    // Truncates toward zero before printing: 12.7 gives "+12", -5.9 gives "-5", -0.5 gives "0".
    return (value > 0 ? "+" : "") + std::to_string((long long)std::trunc(value));
}

void applyTransposition() {
    Sampler& sampler = Sampler::shared();
    // Fine tuning is in cents, so a transpose of 2 with 50 cents gives 2.5 semitones.
    sampler.transpose = Settings::transpose() + Settings::fineTuning() / 100;
    // The current player, when there is one, takes the same value at once.
    if (sampler.currentPlayer) sampler.currentPlayer->setTranspose(sampler.transpose);
}

std::vector<SettingsRow> settingsRows() {
    const auto whiteKeys = whiteKeyOptions();
    // -100 to +100 with "0" at zero, the same text signedText gives for the current value.
    const auto fineTunings = signedOptions(-100, 100, "");
    // "None" at zero, the text the current value below also shows for 0, so the popup can check
    // it.
    const auto transpositions = signedOptions(-24, 24, noTransposition);
    // The buffer texts use the device's current sample rate; the buffer row's closure keeps its
    // own copy of this list to map a choice back by position.
    const auto buffers = bufferOptions(outputSampleRate());
    const double transpose = Settings::transpose();
    return {
        textRow("Number of white keys on screen", std::to_string(Settings::whiteKeysOnScreen()), whiteKeys,
                [](const std::string& text) -> std::optional<std::string> {
                    // Unparsable text falls back to 9 keys; the keyboard is rebuilt to show the
                    // new count. This row writes nothing to user defaults itself.
                    Settings::setWhiteKeysOnScreen(parseInteger(text).value_or(whiteKeysFallback));
                    rebuildKeyboard();
                    return std::nullopt;
                }),
        switchRow("Show scrollbar", Settings::showScrollbar(),
                  [](bool on) {
                      Settings::setShowScrollbar(on);
                      defaults().setBool(SettingsKey::showScrollbar, on);
                      // Without a shell controller the setting is still stored; only the on-screen
                      // scrollbar is left as it is.
                      if (auto* shell = controller()) {
                          shell->scrollbarVisible = on;
                          shell->updateScrollbar();
                          shell->layoutControls();
                      }
                  }),
        switchRow("Glissando instead of scroll", !Settings::scrollWithFinger(),
                  [](bool on) {
                      // The switch shows the inverse of scrollWithFinger: on means glissando, so
                      // !on is both set and stored.
                      Settings::setScrollWithFinger(!on);
                      defaults().setBool(SettingsKey::scrollWithFinger, !on);
                      rebuildKeyboard();
                  }),
        switchRow("Two rows", Settings::numberOfRows() == 2,
                  [](bool on) {
                      // On maps to 2 rows, off to 1; the shell lays out its controls again and the
                      // keyboard is rebuilt for the new count.
                      Settings::setNumberOfRows(on ? 2 : 1);
                      if (auto* shell = controller()) shell->layoutControls();
                      rebuildKeyboard();
                  }),
        switchRow("Pin rows together", Settings::lockRows(),
                  [](bool on) {
                      Settings::setLockRows(on);
                      // Only the scroll ranges are updated here; the keyboard is not rebuilt.
                      if (auto mainView = MainView::shared()) mainView->updateScrollRanges();
                      defaults().setBool(SettingsKey::lockRows, on);
                  }),
        textRow("Key labels", keyLabelNames[size_t(Settings::keyLabelType())], keyLabelNames,
                [](const std::string& text) -> std::optional<std::string> {
                    long long raw = indexOf(keyLabelNames, text);
                    // A position with no key-label type behind it falls back to plainSingle; the
                    // type is stored as its raw integer.
                    KeyLabelType type = keyLabelTypeFromRaw(raw).value_or(KeyLabelType::plainSingle);
                    Settings::setKeyLabelType(type);
                    defaults().setInteger(SettingsKey::keyLabelType, (long long)type);
                    rebuildKeyboard();
                    return std::nullopt;
                }),
        switchRow("Sustain Pedal", Settings::showSustainPedal(),
                  [](bool on) {
                      Settings::setShowSustainPedal(on);
                      defaults().setBool(SettingsKey::showSustainPedal, on);
                      rebuildKeyboard();
                  }),
        textRow("Release time", releaseNames[size_t(Settings::releaseDuration())], releaseNames,
                [](const std::string& text) -> std::optional<std::string> {
                    long long raw = indexOf(releaseNames, text);
                    // A position with no duration behind it falls back to normal, stored as its
                    // raw integer.
                    ReleaseDuration duration = releaseDurationFromRaw(raw).value_or(ReleaseDuration::normal);
                    Settings::setReleaseDuration(duration);
                    defaults().setInteger(SettingsKey::releaseDuration, (long long)duration);
                    Sampler& sampler = Sampler::shared();
                    // The current instrument, when there is one, is loaded again after the new
                    // release is set.
                    if (auto instrument = sampler.currentInstrument()) sampler.loadInstrument(instrument);
                    return std::nullopt;
                }),
        textRow("Fine tuning (cents)", signedText(Settings::fineTuning()), fineTunings,
                [](const std::string& text) -> std::optional<std::string> {
                    // Unparsable text counts as 0 cents.
                    double cents = parseNumber(text).value_or(0);
                    Settings::setFineTuning(cents);
                    defaults().setDouble(SettingsKey::fineTuning, cents);
                    applyTransposition();
                    return std::nullopt;
                }),
        textRow("Transpose (semitones)", transpose == 0 ? noTransposition : signedText(transpose),
                transpositions,
                [](const std::string& text) -> std::optional<std::string> {
                    // The "None" option does not parse and so becomes 0 semitones, the same as no
                    // transposition.
                    double semitones = parseNumber(text).value_or(0);
                    Settings::setTranspose(semitones);
                    defaults().setDouble(SettingsKey::transpose, semitones);
                    applyTransposition();
                    // The keyboard is rebuilt here as well, unlike for fine tuning.
                    rebuildKeyboard();
                    return std::nullopt;
                }),
        // Stored and shown; a desktop has no system gestures at the screen edges to defer, so no
        // timer runs for it.
        switchRow("Defer system gestures", Settings::deferSystemGestures(),
                  [](bool on) {
                      Settings::setDeferSystemGestures(on);
                      defaults().setBool(SettingsKey::deferSystemGestures, on);
                  }),
        textRow("Buffer size (latency)", bufferText(Settings::bufferLength(), outputSampleRate()), buffers,
                [buffers](const std::string& text) { return bufferLengthChosen(buffers, text); }),
    };
}

} // namespace tessaly
