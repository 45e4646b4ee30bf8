/*
 * Checks a thumbnail whose pixel buffer size follows a data format and a size code. The code is
 * either a square side or CustomSize, which takes the CustomWidth and CustomHeight properties,
 * both 100 by default. SetSize fixes the byte count and allocates the buffer, while
 * SetSizeWithoutImage keeps the count with no pixels. SetImage fits the given bytes to the buffer.
 * The fixture registers data types before making the thumbnail and frees it before clearing them.
 */
#include "core/KMoxThumbnail.h"

#include "core/KMoxDataType.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace moxsdk_2012_0
{
namespace
{

class KMoxThumbnailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterBuiltinDataTypes();
        thumbnail_.reset(new KMoxThumbnail("t"));
    }
    void TearDown() override
    {
        thumbnail_.reset();
        ClearDataTypes();
    }
    KMoxObjectPtr<KMoxThumbnail> thumbnail_;
};

TEST_F(KMoxThumbnailTest, CustomSizePropertiesDefaultTo100)
{
    EXPECT_EQ(thumbnail_->CustomWidth.GetOr(0), 100);
    EXPECT_EQ(thumbnail_->CustomHeight.GetOr(0), 100);
    EXPECT_EQ(thumbnail_->FindProperty("CustomHeight"), thumbnail_->CustomHeight);
    EXPECT_EQ(thumbnail_->GetSize(), KMoxThumbnail::NotSet);
    EXPECT_EQ(thumbnail_->GetSizeInBytes(), 0u);
}

// Bytes are side × side, or width × height for code -1, times 3 for RGB and 4 for RGBA or any
// other format. So 64 × 64 × 3 = 12288 and 20 × 10 × 3 = 600. An unknown code, a side at or below
// zero, or a side past 4096 gives zero bytes, yet SetSize still succeeds and reports the code. The
// largest is 4096 × 4096 × 4 = 67108864.
TEST_F(KMoxThumbnailTest, BufferSizeFollowsFormatAndSizeCode)
{
    struct Case
    {
        const char* name;
        std::int32_t format;
        std::int32_t size;
        std::int32_t width;
        std::int32_t height;
        std::size_t bytes;
    };
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    const Case cases[] = {
        {"64 RGB", KMoxThumbnail::RGB, 64, 100, 100, 12288},
        {"128 RGB", KMoxThumbnail::RGB, 128, 100, 100, 49152},
        {"64 RGBA", KMoxThumbnail::RGBA, 64, 100, 100, 16384},
        {"other formats are RGBA", 7, 128, 100, 100, 65536},
        {"custom", KMoxThumbnail::RGB, -1, 20, 10, 600},
        {"unknown size code", KMoxThumbnail::RGB, 32, 100, 100, 0},
        {"custom with zero width", KMoxThumbnail::RGB, -1, 0, 10, 0},
        {"custom with negative height", KMoxThumbnail::RGBA, -1, 10, -3, 0},
        {"custom too large to be a thumbnail", KMoxThumbnail::RGBA, -1, big, big, 0},
        {"custom one past the limit", KMoxThumbnail::RGBA, -1, 4096, 4097, 0},
        {"custom side past 4096 though small", KMoxThumbnail::RGB, -1, 4097, 1, 0},
        {"custom at the limit", KMoxThumbnail::RGBA, -1, 4096, 4096, 67108864},
    };
    for (const Case& c : cases)
    {
        thumbnail_->CustomWidth.Set(c.width);
        thumbnail_->CustomHeight.Set(c.height);
        thumbnail_->SetDataFormat(c.format);
        EXPECT_TRUE(thumbnail_->SetSize(c.size)) << c.name;
        EXPECT_EQ(thumbnail_->GetSize(), c.size) << c.name;
        EXPECT_EQ(thumbnail_->GetSizeInBytes(), c.bytes) << c.name;
        EXPECT_EQ(thumbnail_->GetImage().size(), c.bytes) << c.name;
        const int side = c.size == -1 ? c.width : c.size;
        // Width and height read zero whenever the size yields no bytes.
        EXPECT_EQ(thumbnail_->GetWidth(), c.bytes ? side : 0) << c.name;
        EXPECT_EQ(thumbnail_->GetHeight(), c.bytes ? (c.size == -1 ? c.height : c.size) : 0)
            << c.name;

        // The same size without the pixels: told alike, with no image.
        thumbnail_->SetSizeWithoutImage(c.size);
        EXPECT_EQ(thumbnail_->GetSizeInBytes(), c.bytes) << c.name;
        EXPECT_FALSE(thumbnail_->HasImage()) << c.name;
        EXPECT_TRUE(thumbnail_->GetImage().empty()) << c.name;
        // Without a buffer, SetImage is refused even though a byte count is known.
        EXPECT_FALSE(thumbnail_->SetImage(std::vector<std::uint8_t>{1})) << c.name;
        EXPECT_EQ(thumbnail_->GetWidth(), c.bytes ? side : 0) << c.name;
    }
}

// Before any size is set there is no buffer, so SetImage fails. A 1 × 1 RGBA buffer holds 4 bytes,
// so six given bytes are cut to the first four and a single byte is followed by three zeros. Copy
// gives the copy its own buffer.
TEST_F(KMoxThumbnailTest, ImageCopyIsCutAndZeroFilled)
{
    EXPECT_FALSE(thumbnail_->SetImage(std::vector<std::uint8_t>{1, 2}));
    thumbnail_->CustomWidth.Set(std::int32_t{1});
    thumbnail_->CustomHeight.Set(std::int32_t{1});
    thumbnail_->SetDataFormat(KMoxThumbnail::RGBA);
    ASSERT_TRUE(thumbnail_->SetSize(KMoxThumbnail::CustomSize));
    EXPECT_TRUE(thumbnail_->SetImage(std::vector<std::uint8_t>{9, 8, 7, 6, 5, 4}));
    EXPECT_EQ(
        std::vector<std::uint8_t>(thumbnail_->GetImage().begin(), thumbnail_->GetImage().end()),
        (std::vector<std::uint8_t>{9, 8, 7, 6}));
    EXPECT_TRUE(thumbnail_->SetImage(std::vector<std::uint8_t>{1}));
    EXPECT_EQ(
        std::vector<std::uint8_t>(thumbnail_->GetImage().begin(), thumbnail_->GetImage().end()),
        (std::vector<std::uint8_t>{1, 0, 0, 0}));

    KMoxObjectPtr<KMoxThumbnail> copy(new KMoxThumbnail("c"));
    ASSERT_TRUE(copy->Copy(*thumbnail_));
    EXPECT_EQ(copy->GetSizeInBytes(), 4u);
    EXPECT_NE(copy->GetImage().data(), thumbnail_->GetImage().data());
    EXPECT_EQ(copy->GetImage()[0], 1);
    EXPECT_EQ(copy->GetWidth(), 1);

    // A size without its pixels is copied as such.
    thumbnail_->SetSizeWithoutImage(KMoxThumbnail::CustomSize);
    ASSERT_TRUE(copy->Copy(*thumbnail_));
    EXPECT_EQ(copy->GetSizeInBytes(), 4u);
    EXPECT_FALSE(copy->HasImage());
    EXPECT_EQ(copy->GetWidth(), 1);
}

} // namespace
} // namespace moxsdk_2012_0
