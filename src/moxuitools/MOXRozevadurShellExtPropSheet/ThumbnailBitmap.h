#pragma once
// A scene's picture as the bitmap a thumbnail handler hands the shell.

#include "facts/SceneThumbnail.h"

#include <windows.h>

#include <thumbcache.h>

namespace shellext
{

struct ThumbnailBitmap
{
    HBITMAP bitmap = nullptr; // the caller's to delete
    WTS_ALPHATYPE alphaType = WTSAT_UNKNOWN;
};

// A 32-bit top-down DIB section no larger than maxSide on either side (aspect kept, area
// averaged), B, G, R, A in memory: an RGB picture gets opaque alpha and WTSAT_RGB, an RGBA one
// its alpha with the colours premultiplied by it and WTSAT_ARGB, since the shell blends ARGB
// thumbnails as premultiplied pixels. A null bitmap when the picture is not whole or memory or
// GDI objects run out.
ThumbnailBitmap MakeThumbnailBitmap(const moxsdk_2012_0::SceneThumbnail& picture, UINT maxSide);

} // namespace shellext
