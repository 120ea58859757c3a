// Date-times as day counts, and their formatting with format letters.
//
// A day count is a double: days since 1899-12-30 00:00 local time, the fraction being the time of
// day. Ages are differences of two day counts. FormatDateTime renders a calendar time through a
// format of letters ("c", "dd/mm/yyyy", "hh:nn:ss.zzz", ...) in the user's locale settings.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kestrove {

using platform::DateTimeParts;
using platform::FormatSettings;

// Returns the day count of a calendar time. Cannot fail; any year of the proleptic Gregorian
// calendar is accepted.
double EncodeDateTime(const DateTimeParts& parts);

// Appends to *out the calendar time `parts` rendered through `format`:
//   c         short date, then a blank and the long time unless the time is 00:00:00
//   d dd      day; ddd dddd short/long day name; ddddd dddddd short/long date format
//   m mm      month (minutes right after an h group); mmm mmmm short/long month name
//   yy yyyy   two/four digit year
//   h hh      hour, on a 12-hour clock when the format has an am/pm marker
//   n nn      minute;  s ss  second;  z zzz  millisecond
//   t tt      short/long time format
//   am/pm a/p marker in the case written;  ampm  the locale's AM/PM text
//   / :       the locale's date and time separators
//   '..' ".." literal text without the quotes
// Letters match in either case; every other character is copied. Never fails: unknown letters
// are copied and locale formats nest at most a few levels deep.
void AppendDateTime(std::string* out, std::string_view format, const DateTimeParts& parts,
                    const FormatSettings& settings);

// Returns the rendering of `parts` through `format` (see AppendDateTime).
std::string FormatDateTime(std::string_view format, const DateTimeParts& parts,
                           const FormatSettings& settings);

// Returns whether the rendering of `format` can change within one second (it shows
// milliseconds), which decides whether a rendering may be reused for the rest of that second.
bool FormatShowsMilliseconds(std::string_view format);

}  // namespace kestrove
