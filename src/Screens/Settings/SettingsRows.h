#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessaly {

// One row of the settings page as the current settings make it: its title, a switch's state or a
// text row's value and the options its popup offers, and what a change does. Every change stores
// the new value under its user-defaults key, in the type it is stored as, sets the setting, and
// applies it to the part it concerns at once.
struct SettingsRow {
    std::string title;
    bool isSwitch = false;
    bool on = false;
    std::string value;
    std::vector<std::string> options;
    std::function<void(bool on)> switched;
    // Takes the chosen text; answers the text to show instead when the choice could not be kept.
    std::function<std::optional<std::string>(const std::string& chosen)> chosen;
};

// The twelve rows, top to bottom, read from the settings now.
std::vector<SettingsRow> settingsRows();

// The transposition in semitones, "transpose" plus "fineTuning" / 100, given to the sampler front
// and its current player.
void applyTransposition();

// Numbers as the rows read them: the whole text, decimal, C locale, an optional sign.
std::optional<long long> parseInteger(const std::string& text);
std::optional<double> parseNumber(const std::string& text);
// A plus sign above 0, then the number towards zero: "+12", "0", "-5".
std::string signedText(double value);

} // namespace tessaly
