#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace foundation {

// How much of a date or of a time of day a formatter writes, in the words and order of the
// locale: shortStyle "05/01/2024", mediumStyle "5 Jan 2024", longStyle and fullStyle more.
enum class DateFormatterStyle { none, shortStyle, mediumStyle, longStyle, fullStyle };

// Writes dates the way the user's locale does (ICU's locale data): the locale of LC_ALL, else
// LC_TIME, else LANG ("de_DE.UTF-8" writes German dates; C and POSIX write the plain English form),
// in the system's time zone.
class DateFormatter {
public:
    DateFormatter();
    // A given locale ("en_GB") and time zone ("Europe/Berlin", "UTC"): for tests.
    DateFormatter(const std::string& locale, const std::string& timeZone);
    ~DateFormatter();
    DateFormatter(const DateFormatter&) = delete;
    DateFormatter& operator=(const DateFormatter&) = delete;

    DateFormatterStyle dateStyle() const { return dateStyle_; }
    void setDateStyle(DateFormatterStyle style);
    DateFormatterStyle timeStyle() const { return timeStyle_; }
    void setTimeStyle(DateFormatterStyle style);

    // The date as text; empty when both styles are none.
    std::string string(std::chrono::system_clock::time_point date) const;

    // The ICU locale name of the user's locale, from the environment as above.
    static std::string userLocale();

private:
    struct Format;
    void remake();

    std::string locale_, timeZone_;
    DateFormatterStyle dateStyle_ = DateFormatterStyle::none;
    DateFormatterStyle timeStyle_ = DateFormatterStyle::none;
    std::unique_ptr<Format> format_;
};

} // namespace foundation
