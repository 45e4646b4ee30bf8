#pragma once
// Scene files whose scene information carries a picture, and the pictures themselves: a
// pattern that differs in every pixel and channel, so that a swapped channel, a flipped row or
// a wrong stride shows.

#include "MoxSceneFiles.h"

#include "container/KMoxFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace moxtest
{

struct ThumbnailBlock
{
    int format = 0;      // 0 RGB, otherwise RGBA
    int sizeCode = 64;   // 64, 128, or -1 for CustomWidth x CustomHeight
    int customWidth = 0; // written as properties only when not 0
    int customHeight = 0;
    int encoding = 0;
    std::vector<std::uint8_t> data; // "ImageData"
};

// Pixel bytes of a width x height picture, rows top to bottom, channels R, G, B (and A).
inline std::vector<std::uint8_t> PatternPicture(int width, int height, int channels)
{
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            pixels.push_back(static_cast<std::uint8_t>(x * 255 / (width > 1 ? width - 1 : 1)));
            pixels.push_back(static_cast<std::uint8_t>(y * 255 / (height > 1 ? height - 1 : 1)));
            pixels.push_back(static_cast<std::uint8_t>((x * 7 + y * 13) & 0xff));
            if (channels == 4)
                pixels.push_back(static_cast<std::uint8_t>(255 - ((x + y) * 3 & 0xff)));
        }
    return pixels;
}

inline void WriteThumbnailBlock(moxsdk_2012_0::KMoxFile& f, const ThumbnailBlock& t)
{
    Block(f, "Thumbnail",
          [&](moxsdk_2012_0::KMoxFile& b)
          {
              b.WriteIntField("Version", 100);
              b.WriteIntField("Format", t.format);
              b.WriteIntField("Size", t.sizeCode);
              b.WriteIntField("ImageEncoding", t.encoding);
              b.WriteRawField("ImageData", t.data.data(), static_cast<std::int64_t>(t.data.size()));
              if (t.customWidth != 0 || t.customHeight != 0)
                  WritePropertyBlock(
                      b, BlockKind::Properties70,
                      {{"CustomWidth", "int", "Integer", "", {t.customWidth}, {}},
                       {"CustomHeight", "int", "Integer", "", {t.customHeight}, {}}});
          });
}

// "SceneInfo" of type "UserData" with a title and, when given, a thumbnail.
inline void WriteSceneInfo(moxsdk_2012_0::KMoxFile& f, const ThumbnailBlock* thumbnail)
{
    f.BeginFieldWrite("SceneInfo");
    f.WriteString("SceneInfo::GlobalInfo");
    f.WriteString("UserData");
    f.BeginBlockWrite();
    f.WriteStringField("Type", "UserData");
    f.WriteIntField("Version", 100);
    if (thumbnail)
        WriteThumbnailBlock(f, *thumbnail);
    Block(f, "MetaData",
          [](moxsdk_2012_0::KMoxFile& m)
          {
              m.WriteIntField("Version", 100);
              m.WriteStringField("Title", "Lighthouse");
          });
    f.EndBlockWrite();
    f.EndFieldWrite();
}

// A version-7.1 scene whose header extension holds the scene information.
inline void WriteThumbnailScene(const std::string& path, Encoding encoding,
                                const ThumbnailBlock* thumbnail)
{
    SceneOptions options{7100, encoding, false, {}};
    options.headerFields = [&](moxsdk_2012_0::KMoxFile& h) { WriteSceneInfo(h, thumbnail); };
    WriteScene(path, options,
               [](moxsdk_2012_0::KMoxFile& f) {
                   WriteTakes(f, "Take", {TakeData{"Take", "", std::nullopt}});
               });
}

} // namespace moxtest
