/*
 * Base behaviour of the reader interface: reading a whole scene fails with a status, the optional
 * header queries report nothing, and a camera resolution can be stored once and read back.
 */
#include "io/KMoxFileReader.h"

namespace moxsdk_2012_0
{

KMoxFileReader::KMoxFileReader(KMoxObjectManager& manager, int readerId)
    : manager_(manager), readerId_(readerId)
{
}

KMoxFileReader::~KMoxFileReader() = default;

bool KMoxFileReader::Read(KMoxDocument*)
{
    // The full scene model is not part of this library.
    status_.SetCodeAndText(KMoxReaderStatus::Unidentified,
                           "Reading a whole scene is not supported by this library");
    return false;
}

bool KMoxFileReader::QueryAxisAndUnit(KMoxAxisConvention*, KMoxLengthUnit*)
{
    // Returning false tells the caller the facts are unavailable; the output pointers are not
    // touched.
    return false;
}

bool KMoxFileReader::QueryContentCounts(KMoxContentCounts*)
{
    return false;
}

bool KMoxFileReader::QueryTimeMode(TimeMode*)
{
    return false;
}

bool KMoxFileReader::QueryCameraResolution(KString& cameraName, KString& resolutionMode,
                                           double& width, double& height)
{
    // The outputs are left unchanged when no resolution has been stored.
    if (cameraResolution_.valid)
    {
        cameraName = cameraResolution_.cameraName;
        resolutionMode = cameraResolution_.resolutionMode;
        width = cameraResolution_.width;
        height = cameraResolution_.height;
    }
    return cameraResolution_.valid != 0;
}

void KMoxFileReader::SetCameraResolution(const KString& cameraName, const KString& resolutionMode,
                                         double width, double height)
{
    // Once valid is set, later calls are ignored, so the first resolution given is kept.
    if (cameraResolution_.valid)
        return;
    cameraResolution_.cameraName = cameraName;
    cameraResolution_.resolutionMode = resolutionMode;
    cameraResolution_.width = width;
    cameraResolution_.height = height;
    cameraResolution_.valid = 1;
}

} // namespace moxsdk_2012_0
