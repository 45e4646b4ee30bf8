#pragma once
// The picture a scene file carries of its scene, as plain bytes that any front end (a PNG
// writer, a Windows bitmap) can take without knowing the library's objects.

#include <cstdint>
#include <vector>

namespace moxsdk_2012_0
{

// A scene's picture: rows top to bottom, each pixel R, G, B (and A) bytes in that order.
struct SceneThumbnail
{
    int width = 0;
    int height = 0;
    int channels = 0;                 // 3 (RGB) or 4 (RGBA)
    std::vector<std::uint8_t> pixels; // width * height * channels bytes
};

} // namespace moxsdk_2012_0
