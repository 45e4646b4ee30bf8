#pragma once
// The facts of a scene file's header extension, filled while the file is opened.

#include "core/KMoxCameraResolution.h"
#include "core/KMoxTimeStamp.h"
#include "core/KString.h"

#include <cstdint>

namespace moxsdk_2012_0
{

class KMoxFile;

class KMoxHeaderInfo
{
public:
    KMoxHeaderInfo() = default;
    KMoxHeaderInfo(const KMoxHeaderInfo&) = default;
    KMoxHeaderInfo& operator=(const KMoxHeaderInfo&) = default;
    virtual ~KMoxHeaderInfo();

    virtual void Reset();
    // Called as the last step of reading the header extension, while its block is the file's
    // current level, so that a derived record can read further fields of that block.
    virtual bool ReadMore(KMoxFile& file);

    KMoxCameraResolution cameraResolution;
    // The version a writer takes from this record; 0 means its default.
    std::int32_t fileVersionToWrite = 0;
    std::uint8_t timeStampValid = 0;
    KMoxTimeStamp creationTime;
    KString creator;
    bool customWriter = false;
    bool pleFlag = false;
    // The file is password-protected: what follows the header extension is enciphered.
    bool encrypted = false;
};

} // namespace moxsdk_2012_0
