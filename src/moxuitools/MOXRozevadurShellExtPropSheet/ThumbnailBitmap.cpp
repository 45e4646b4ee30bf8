/*
 * Converts a scene's RGB or RGBA picture into a 32-bit DIB section for a thumbnail handler. The
 * picture is checked for a consistent size and scaled down only when a side exceeds the limit. It
 * is then checked again and copied pixel by pixel into a top-down bitmap, with the channels
 * reordered to B, G, R, A.
 */
#include "ThumbnailBitmap.h"

#include "facts/ScaleThumbnail.h"

#include <climits>
#include <cstdint>

namespace shellext
{
namespace
{

std::uint8_t Premultiplied(std::uint8_t colour, std::uint8_t alpha)
{
    // Rounds to the nearest value instead of truncating: colour 200 at alpha 128 gives (25600 +
    // 127) / 255 = 100, and colour 255 at alpha 255 stays 255.
    return static_cast<std::uint8_t>((colour * alpha + 127) / 255);
}

bool IsWhole(const moxsdk_2012_0::SceneThumbnail& picture)
{
    // Rejects a buffer shorter than width × height × channels, so the copy loop never reads past
    // its end; extra bytes are allowed.
    return (picture.channels == 3 || picture.channels == 4) && picture.width > 0 &&
           picture.height > 0 &&
           picture.pixels.size() >= static_cast<size_t>(picture.width) *
                                        static_cast<size_t>(picture.height) *
                                        static_cast<size_t>(picture.channels);
}

} // namespace

ThumbnailBitmap MakeThumbnailBitmap(const moxsdk_2012_0::SceneThumbnail& picture, UINT maxSide)
{
    // A UINT above INT_MAX is clamped so the comparison with int widths cannot wrap; maxSide 0
    // gives side 0 and an empty result.
    const int side = maxSide > INT_MAX ? INT_MAX : static_cast<int>(maxSide);
    if (!IsWhole(picture) || side < 1)
        return {};
    moxsdk_2012_0::SceneThumbnail scaled;
    // A picture already within bounds, such as 200×100 with maxSide 256, is used as it is and
    // never copied into scaled.
    const bool fits = picture.width <= side && picture.height <= side;
    if (!fits)
        scaled = moxsdk_2012_0::ScaleThumbnail(picture, side);
    const moxsdk_2012_0::SceneThumbnail& fitted = fits ? picture : scaled;
    // Checked again because the scaler's output feeds the same copy loop.
    if (!IsWhole(fitted))
        return {};

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = fitted.width;
    info.bmiHeader.biHeight = -fitted.height; // top-down, as the picture's rows run
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // A bitmap without bits is deleted here, so the empty return leaks no GDI object.
    if (!bitmap || !bits)
    {
        if (bitmap)
            DeleteObject(bitmap);
        return {};
    }
    const bool alpha = fitted.channels == 4;
    const size_t count = static_cast<size_t>(fitted.width) * static_cast<size_t>(fitted.height);
    auto* out = static_cast<std::uint8_t*>(bits);
    const std::uint8_t* in = fitted.pixels.data();
    // in advances by the source channel count (3 or 4) and out always by 4, so source R, G, B land
    // at bytes 2, 1, 0.
    for (size_t i = 0; i < count; ++i, in += fitted.channels, out += 4)
    {
        const std::uint8_t a = alpha ? in[3] : 0xFF;
        out[0] = alpha ? Premultiplied(in[2], a) : in[2];
        out[1] = alpha ? Premultiplied(in[1], a) : in[1];
        out[2] = alpha ? Premultiplied(in[0], a) : in[0];
        out[3] = a;
    }
    return {bitmap, alpha ? WTSAT_ARGB : WTSAT_RGB};
}

} // namespace shellext
