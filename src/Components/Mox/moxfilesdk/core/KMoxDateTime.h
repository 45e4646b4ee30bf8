#pragma once
// Value of a "DateTime" property: a calendar date and a time of day to the millisecond.

#include "core/KString.h"

#include <cstdint>
#include <string_view>

namespace moxsdk_2012_0
{

struct KMoxDateTime
{
    std::uint16_t millisecond = 0;
    std::uint16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;

    // The file form "DD/MM/YYYY hh:mm:ss.mmm" (scanf "%02d/%02d/%04d %02d:%02d:%02d.%03d").
    // Succeeds only when all seven numbers are read and month 1-12, day 1-31, hour 0-23,
    // minute and second 0-59 and millisecond 0-999 hold; a year that does not fit the 16-bit
    // field (below 0 or above 65535) is refused too. out is untouched on failure.
    static bool Parse(std::string_view text, KMoxDateTime& out);
    // The same form, printed back.
    KString Format() const;

    friend bool operator==(const KMoxDateTime&, const KMoxDateTime&) noexcept = default;
};

} // namespace moxsdk_2012_0
