/*
 * Builds a KMoxTimeStamp from the platform's local time, copying its seven calendar fields one to
 * one.
 */
#include "core/KMoxTimeStamp.h"

#include "platform/Platform.h"

namespace moxsdk_2012_0
{

KMoxTimeStamp KMoxTimeStamp::Now()
{
    const platform::LocalTime now = platform::CurrentLocalTime();
    return KMoxTimeStamp{now.year,   now.month,  now.day,        now.hour,
                         now.minute, now.second, now.millisecond};
}

} // namespace moxsdk_2012_0
