/*
 * Resets every header field to its initial value. The base ReadMore reads nothing and reports
 * success.
 */
#include "core/KMoxHeaderInfo.h"

namespace moxsdk_2012_0
{

KMoxHeaderInfo::~KMoxHeaderInfo() = default;

void KMoxHeaderInfo::Reset()
{
    cameraResolution.Reset();
    fileVersionToWrite = 0;
    timeStampValid = 0;
    creationTime.Reset();
    creator.Clear();
    customWriter = false;
    pleFlag = false;
    encrypted = false;
}

bool KMoxHeaderInfo::ReadMore(KMoxFile&)
{
    return true;
}

} // namespace moxsdk_2012_0
