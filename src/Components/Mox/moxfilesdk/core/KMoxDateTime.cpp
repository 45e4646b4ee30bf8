/*
 * Reads and writes the day-first text form of a date-time value. Parse scans seven width-limited
 * numbers and checks their ranges before it narrows them into the fields. Format prints the fields
 * back in the same layout.
 */
#include "core/KMoxDateTime.h"

#include <cstdio>
#include <string>

namespace moxsdk_2012_0
{

bool KMoxDateTime::Parse(std::string_view text, KMoxDateTime& out)
{
    // sscanf needs a terminated copy; every field is width-limited, so no number overflows.
    const std::string copy(text);
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    // Every separator must match and all seven conversions must succeed. For example, "31/12/2011
    // 23:59:59.999" gives day 31, month 12 and year 2011. Text after the milliseconds is ignored,
    // and day 31 passes for any month.
    if (std::sscanf(copy.c_str(), "%02d/%02d/%04d %02d:%02d:%02d.%03d", &day, &month, &year, &hour,
                    &minute, &second, &millisecond) != 7)
        return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59 || millisecond < 0 || millisecond > 999 ||
        year < 0 || year > 65535)
        return false;
    out.millisecond = static_cast<std::uint16_t>(millisecond);
    out.year = static_cast<std::uint16_t>(year);
    out.month = static_cast<std::uint8_t>(month);
    out.day = static_cast<std::uint8_t>(day);
    out.hour = static_cast<std::uint8_t>(hour);
    out.minute = static_cast<std::uint8_t>(minute);
    out.second = static_cast<std::uint8_t>(second);
    return true;
}

KString KMoxDateTime::Format() const
{
    // Fields set directly can exceed the parsed ranges, but each still prints at most five digits.
    // That makes 32 characters at most, separators and terminator included, so this buffer never
    // truncates.
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d.%03d", day, month, year,
                  hour, minute, second, millisecond);
    return KString(buffer);
}

} // namespace moxsdk_2012_0
