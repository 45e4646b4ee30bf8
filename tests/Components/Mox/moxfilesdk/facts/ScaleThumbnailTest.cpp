/*
 * Checks ScaleThumbnail. A picture is fitted into a square of maxSide, keeping its aspect, and is
 * never enlarged. Each target pixel averages the source area it covers, with colour weighted by
 * alpha. A picture whose size, channel count or pixel bytes disagree gives an empty result. The
 * Picture helper fills in a generated pattern when no pixels are given.
 */
#include "MoxThumbnailScenes.h"

#include "facts/ScaleThumbnail.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace moxsdk_2012_0;

namespace
{

SceneThumbnail Picture(int width, int height, int channels, std::vector<std::uint8_t> pixels = {})
{
    // An explicitly empty vector is also replaced by the pattern, so a case that needs bad data
    // must pass a non-empty vector.
    if (pixels.empty())
        pixels = moxtest::PatternPicture(width, height, channels);
    return SceneThumbnail{width, height, channels, std::move(pixels)};
}

TEST(ScaleThumbnail, FitsTheSquareKeepingTheAspectAndNeverEnlarges)
{
    const struct
    {
        const char* name;
        int width, height, maxSide;
        int scaledWidth, scaledHeight;
    } cases[] = {
        {"smaller than the square stays", 64, 64, 256, 64, 64},
        {"exactly the square stays", 128, 128, 128, 128, 128},
        {"square halved", 128, 128, 64, 64, 64},
        {"landscape", 200, 150, 100, 100, 75},
        {"portrait", 150, 200, 100, 75, 100},
        {"ratio rounded", 200, 150, 64, 64, 48},
        {"odd ratio rounded to nearest", 300, 100, 128, 128, 43},
        {"a thin side stays at least 1", 4096, 1, 256, 256, 1},
        {"a thin column too", 2, 4096, 64, 1, 64},
        {"a square of 0 counts as 1", 64, 32, 0, 1, 1},
        {"a negative square counts as 1", 64, 32, -5, 1, 1},
    };
    // Every size case runs with both RGB and RGBA pixels.
    for (const int channels : {3, 4})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(channels) + " channels");
            const SceneThumbnail scaled =
                ScaleThumbnail(Picture(c.width, c.height, channels), c.maxSide);
            EXPECT_EQ(scaled.width, c.scaledWidth);
            EXPECT_EQ(scaled.height, c.scaledHeight);
            EXPECT_EQ(scaled.channels, channels);
            EXPECT_EQ(scaled.pixels.size(),
                      static_cast<std::size_t>(c.scaledWidth) * c.scaledHeight * channels);
        }
    }
}

TEST(ScaleThumbnail, PictureThatFitsIsCopiedUnchanged)
{
    const SceneThumbnail picture = Picture(40, 30, 4);
    // With maxSide equal to the larger side, nothing is scaled and the pixels must come back
    // equal.
    const SceneThumbnail scaled = ScaleThumbnail(picture, 40);
    EXPECT_EQ(scaled.pixels, picture.pixels);
}

TEST(ScaleThumbnail, EachPixelAveragesTheAreaItCovers)
{
    // 4 x 2 RGB to 2 x 1: each target pixel is the mean of a 2 x 2 block.
    const SceneThumbnail picture =
        Picture(4, 2, 3,
                {
                    0,   0, 0, 100, 0,  0, 255, 255, 255, 255, 255, 255, //
                    200, 0, 0, 100, 40, 0, 255, 255, 255, 0,   0,   0,   //
                });
    const SceneThumbnail scaled = ScaleThumbnail(picture, 2);
    ASSERT_EQ(scaled.width, 2);
    ASSERT_EQ(scaled.height, 1);
    // The first target pixel averages (0,0,0), (100,0,0), (200,0,0) and (100,40,0), giving
    // (100,10,0). The second averages three whites and one black, giving 765 / 4 = 191.25, which
    // is 191.
    EXPECT_EQ(scaled.pixels, (std::vector<std::uint8_t>{100, 10, 0, 191, 191, 191}));

    // 3 x 1 to 2 x 1: the middle pixel is shared half and half.
    const SceneThumbnail thirds =
        ScaleThumbnail(Picture(3, 1, 3, {0, 0, 0, 90, 90, 90, 30, 30, 30}), 2);
    ASSERT_EQ(thirds.width, 2);
    // Each target pixel covers 1.5 source pixels. The first is (0 + 90 * 0.5) / 1.5 = 30 and the
    // second is (90 * 0.5 + 30) / 1.5 = 50.
    EXPECT_EQ(thirds.pixels, (std::vector<std::uint8_t>{30, 30, 30, 50, 50, 50}));
}

TEST(ScaleThumbnail, TransparentPixelsLendNoColourAndAlphaIsAveraged)
{
    const SceneThumbnail picture = Picture(2, 2, 4,
                                           {
                                               255, 0, 0, 0, 0, 0, 255, 255, //
                                               255, 0, 0, 0, 0, 0, 255, 255, //
                                           });
    const SceneThumbnail scaled = ScaleThumbnail(picture, 1);
    ASSERT_EQ(scaled.width, 1);
    // Only the opaque blue pixels give colour, so the result is (0,0,255). Alpha is the mean (0 +
    // 255 + 0 + 255) / 4 = 127.5, which is expected as 128.
    EXPECT_EQ(scaled.pixels, (std::vector<std::uint8_t>{0, 0, 255, 128}));

    const SceneThumbnail clear = ScaleThumbnail(Picture(2, 1, 4, {9, 9, 9, 0, 7, 7, 7, 0}), 1);
    // When every source pixel has alpha 0, the colour comes out as 0 and not as the transparent
    // pixels' colour.
    EXPECT_EQ(clear.pixels, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(ScaleThumbnail, PictureThatIsNotWholeGivesAnEmptyPicture)
{
    // The four cases are 2 channels, a width of 0, a negative height, and 47 bytes where 4 * 4 * 3
    // = 48 are needed.
    const SceneThumbnail cases[] = {
        Picture(4, 4, 2, std::vector<std::uint8_t>(32)),
        Picture(0, 4, 3, std::vector<std::uint8_t>(12)),
        Picture(4, -1, 3, std::vector<std::uint8_t>(12)),
        Picture(4, 4, 3, std::vector<std::uint8_t>(47)),
    };
    for (const SceneThumbnail& picture : cases)
    {
        const SceneThumbnail scaled = ScaleThumbnail(picture, 2);
        EXPECT_EQ(scaled.width, 0);
        EXPECT_EQ(scaled.height, 0);
        EXPECT_EQ(scaled.channels, 0);
        EXPECT_TRUE(scaled.pixels.empty());
    }
}

} // namespace
