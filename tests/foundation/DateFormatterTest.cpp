// Dates written as the user's locale writes them: the locale's own words and order, the time
// zone's hour, and the locale taken from the environment as POSIX orders it.
#include "foundation/DateFormatter.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <string>
#include <vector>

using foundation::DateFormatter;
using foundation::DateFormatterStyle;

namespace {

// 5 January 2024, 14:30:00 UTC.
const auto instant = std::chrono::system_clock::time_point(std::chrono::seconds(1704465000));

// Formats the fixed instant with a medium date and short time for a locale and a time zone name.
std::string medium(const std::string& locale, const std::string& zone) {
    DateFormatter formatter(locale, zone);
    formatter.setDateStyle(DateFormatterStyle::mediumStyle);
    formatter.setTimeStyle(DateFormatterStyle::shortStyle);
    return formatter.string(instant);
}

TEST(DateFormatterTest, MediumDateAndShortTimeFollowTheLocaleAndZone) {
    struct Case {
        const char* locale;
        const char* zone;
        std::string text;
    };
    // Berlin is UTC+1 in January, so 14:30 UTC becomes 15:30; en_US_POSIX writes as en_US does.
    const Case cases[] = {
        {"de_DE", "UTC", "05.01.2024, 14:30"},
        {"en_GB", "UTC", "5 Jan 2024, 14:30"},
        // ICU writes a narrow no-break space before the day period.
        {"en_US", "UTC", "Jan 5, 2024, 2:30\u202FPM"},
        {"fr_FR", "UTC", "5 janv. 2024, 14:30"},
        {"de_DE", "Europe/Berlin", "05.01.2024, 15:30"},
        {"en_US_POSIX", "UTC", "Jan 5, 2024, 2:30\u202FPM"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(medium(c.locale, c.zone), c.text) << c.locale << " " << c.zone;
}

TEST(DateFormatterTest, EachStyleWritesItsPartAlone) {
    DateFormatter formatter("de_DE", "UTC");
    // Both styles start as none, so nothing is written.
    EXPECT_EQ(formatter.string(instant), "");
    formatter.setTimeStyle(DateFormatterStyle::shortStyle);
    EXPECT_EQ(formatter.string(instant), "14:30");
    // Time set back to none and date set to medium leaves the date alone.
    formatter.setTimeStyle(DateFormatterStyle::none);
    formatter.setDateStyle(DateFormatterStyle::mediumStyle);
    EXPECT_EQ(formatter.string(instant), "05.01.2024");
}

// Sets or clears the locale variables for one case, and restores them afterwards.
class LocaleEnvironment {
public:
    // Each variable's earlier value, or its absence, is saved before it is set or unset; nullopt
    // means unset.
    LocaleEnvironment(std::optional<std::string> all, std::optional<std::string> time,
                      std::optional<std::string> lang) {
        for (auto [name, value] : {std::pair{"LC_ALL", all}, {"LC_TIME", time}, {"LANG", lang}}) {
            if (const char* old = std::getenv(name))
                saved_.emplace_back(name, std::string(old));
            else
                saved_.emplace_back(name, std::nullopt);
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }
    // Puts back each saved value, and unsets variables that were absent before.
    ~LocaleEnvironment() {
        for (auto& [name, value] : saved_)
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(DateFormatterTest, TheUserLocaleComesFromTheEnvironment) {
    struct Case {
        std::optional<std::string> all, time, lang;
        std::string locale;
    };
    // Precedence is LC_ALL, then LC_TIME, then LANG, and an empty LC_TIME falls through to LANG. A
    // codeset or @modifier is dropped. "C", "POSIX" or no variable at all give en_US_POSIX.
    const Case cases[] = {
        {std::nullopt, "de_DE.UTF-8", "en_US.UTF-8", "de_DE"},
        {"fr_FR.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "fr_FR"},
        {std::nullopt, std::nullopt, "en_GB.UTF-8", "en_GB"},
        {std::nullopt, "de_DE.UTF-8@euro", std::nullopt, "de_DE"},
        {std::nullopt, "", "pt_BR", "pt_BR"},
        {"C", "de_DE.UTF-8", std::nullopt, "en_US_POSIX"},
        {std::nullopt, "POSIX", std::nullopt, "en_US_POSIX"},
        {std::nullopt, std::nullopt, std::nullopt, "en_US_POSIX"},
    };
    for (const auto& c : cases) {
        LocaleEnvironment environment(c.all, c.time, c.lang);
        EXPECT_EQ(DateFormatter::userLocale(), c.locale);
    }
    // Kept set until the test ends, so the default-constructed formatter takes de_DE from LC_TIME.
    LocaleEnvironment german(std::nullopt, "de_DE.UTF-8", std::nullopt);
    DateFormatter formatter;
    formatter.setDateStyle(DateFormatterStyle::mediumStyle);
    // German order and separators, whatever the machine's time zone makes of the day.
    EXPECT_TRUE(std::regex_match(formatter.string(instant), std::regex(R"(0[56]\.01\.2024)")))
        << formatter.string(instant);
}

} // namespace
