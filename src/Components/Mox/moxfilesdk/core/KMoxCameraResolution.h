#pragma once
// The camera resolution a scene file's header may carry.

#include "core/KString.h"

#include <cstdint>

namespace moxsdk_2012_0
{

struct KMoxCameraResolution
{
    // 0 or 1; set when the file had a camera-resolution block.
    std::int32_t valid = 0;
    KString cameraName;
    KString resolutionMode;
    double width = 0.0;
    double height = 0.0;

    void Reset() { *this = KMoxCameraResolution(); }
};

} // namespace moxsdk_2012_0
