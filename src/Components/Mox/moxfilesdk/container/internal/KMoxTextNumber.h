#pragma once
// Numbers from the value texts of ASCII scene files, read as the C conversions read them but
// independent of the C locale and of a terminating 0.

#include <cstdint>
#include <string_view>

namespace moxsdk_2012_0
{

// Base 10 as strtoull: leading white space, an optional sign (a minus negates modulo 2^64), the
// longest run of digits; no digits give 0 and overflow gives all bits set.
std::uint64_t ParseUnsignedText(std::string_view text);

// As strtod for decimal text, "inf" and "nan"; unreadable text gives 0.0.
double ParseDoubleText(std::string_view text);

// Denormal values are read as 0.0.
double FlushDenormal(double value);

// Narrowing that never leaves the target's range (NaN gives 0 for integers).
float NarrowToFloat(double value);

} // namespace moxsdk_2012_0
