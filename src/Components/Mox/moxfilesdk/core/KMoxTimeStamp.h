#pragma once
// A wall-clock instant as scene files record it: seven separate calendar fields.

#include <cstdint>

namespace moxsdk_2012_0
{

struct KMoxTimeStamp
{
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t millisecond = 0;

    void Reset() { *this = KMoxTimeStamp(); }
    // The local clock now.
    static KMoxTimeStamp Now();

    friend bool operator==(const KMoxTimeStamp&, const KMoxTimeStamp&) = default;
};

} // namespace moxsdk_2012_0
