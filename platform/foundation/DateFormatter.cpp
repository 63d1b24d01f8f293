/*
 * Turns a point in time into locale-formatted text through an ICU DateFormat kept inside the
 * private Format struct. Each style setter calls remake, which rebuilds that formatter from the
 * stored locale, the time zone and both styles; string only reads it. Until a setter runs, or
 * while both styles are none, no formatter exists and string returns an empty string.
 */
#include "foundation/DateFormatter.h"

#include <cstdlib>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace foundation {

namespace {

// Maps each style onto ICU's constant of the same rank; the return after the switch gives kNone
// for a value outside the enumerators.
icu::DateFormat::EStyle icuStyle(DateFormatterStyle style) {
    switch (style) {
    case DateFormatterStyle::none:
        return icu::DateFormat::kNone;
    case DateFormatterStyle::shortStyle:
        return icu::DateFormat::kShort;
    case DateFormatterStyle::mediumStyle:
        return icu::DateFormat::kMedium;
    case DateFormatterStyle::longStyle:
        return icu::DateFormat::kLong;
    case DateFormatterStyle::fullStyle:
        return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

} // namespace

struct DateFormatter::Format {
    std::unique_ptr<icu::DateFormat> format;
};

// The first non-empty variable wins, in the order LC_ALL, LC_TIME, LANG, so LC_ALL set to "" falls
// through to LC_TIME.
std::string DateFormatter::userLocale() {
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"})
        if (const char* value = std::getenv(variable); value && *value) {
            name = value;
            break;
        }
    // "de_DE.UTF-8@euro": the language and territory are what ICU needs.
    name = name.substr(0, name.find_first_of(".@"));
    // With no variable set, name stays empty and is treated like C and POSIX.
    if (name.empty() || name == "C" || name == "POSIX") return "en_US_POSIX";
    return name;
}

DateFormatter::DateFormatter() : DateFormatter(userLocale(), "") {}

// No formatter is built here: both styles start as none, so string returns empty until a setter
// runs.
DateFormatter::DateFormatter(const std::string& locale, const std::string& timeZone)
    : locale_(locale), timeZone_(timeZone), format_(std::make_unique<Format>()) {}

DateFormatter::~DateFormatter() = default;

void DateFormatter::setDateStyle(DateFormatterStyle style) {
    dateStyle_ = style;
    remake();
}

void DateFormatter::setTimeStyle(DateFormatterStyle style) {
    timeStyle_ = style;
    remake();
}

void DateFormatter::remake() {
    // Dropped first, so when both styles are none or ICU fails to create a formatter, string
    // returns empty rather than using the previous format.
    format_->format.reset();
    if (dateStyle_ == DateFormatterStyle::none && timeStyle_ == DateFormatterStyle::none) return;
    icu::Locale locale(locale_.c_str());
    // createDateTimeInstance hands back an owned pointer or null, so the result is checked before
    // the time zone is set.
    format_->format.reset(
        icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle_), icuStyle(timeStyle_), locale));
    // An empty time zone keeps ICU's default zone; adoptTimeZone takes ownership of the zone it is
    // given.
    if (format_->format && !timeZone_.empty())
        format_->format->adoptTimeZone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone_)));
}

std::string DateFormatter::string(std::chrono::system_clock::time_point date) const {
    if (!format_->format) return {};
    // ICU takes milliseconds since the Unix epoch as a double: a time point 1.5 s after the epoch
    // becomes 1500.0.
    double ms = std::chrono::duration<double, std::milli>(date.time_since_epoch()).count();
    icu::UnicodeString text;
    format_->format->format(ms, text);
    std::string out;
    // ICU's UTF-16 text is converted to the UTF-8 string returned.
    text.toUTF8String(out);
    return out;
}

} // namespace foundation
