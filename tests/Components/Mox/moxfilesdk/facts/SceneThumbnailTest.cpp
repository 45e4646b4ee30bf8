/*
 * Writes scenes that carry a thumbnail block and checks what GatherFileFacts reports about it.
 * Each case checks the width, height, channel count and pixels, the end of the JSON line, and the
 * size-only reading that skips the pixels. Other tests cover short data padded with zeros, a
 * manager object count that stays flat across readings, and blocks that are absent or malformed
 * and give no thumbnail. Each test uses one scratch folder and one manager for all of its cases.
 */
#include "MoxThumbnailScenes.h"

#include "facts/GatherFileFacts.h"
#include "facts/InformationJson.h"
#include "io/KMoxObjectManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace moxsdk_2012_0;
using namespace moxtest;

namespace
{

class SceneThumbnailFacts : public ::testing::Test
{
protected:
    // Passing false for pixels asks for the picture's size only, through picturePixels.
    FileFacts Gather(const std::string& path, bool pixels = true)
    {
        FileFactsSource source{path, true, nullptr, true};
        source.picturePixels = pixels;
        return GatherFileFacts(*manager, source, true);
    }

    ScratchDir dir;
    KMoxObjectManagerPtr manager{KMoxObjectManager::Create()};
};

TEST_F(SceneThumbnailFacts, PictureOfTheSceneInformationComesWithTheHeader)
{
    struct Case
    {
        const char* name;
        Encoding encoding;
        ThumbnailBlock block;
        int width, height, channels;
    };
    // With custom set, the block carries the width and height in its custom fields. Otherwise they
    // are 0 and the size comes from sizeCode. In these cases format 0 goes with 3 channels and
    // format 1 with 4.
    const auto picture = [](int format, int sizeCode, int w, int h, int channels, int custom = 0)
    {
        ThumbnailBlock b;
        b.format = format;
        b.sizeCode = sizeCode;
        b.customWidth = custom ? w : 0;
        b.customHeight = custom ? h : 0;
        b.data = PatternPicture(w, h, channels);
        return b;
    };
    const Case cases[] = {
        {"64 x 64 RGB", Encoding::Binary, picture(0, 64, 64, 64, 3), 64, 64, 3},
        {"128 x 128 RGBA", Encoding::Binary, picture(1, 128, 128, 128, 4), 128, 128, 4},
        {"custom 200 x 150 RGB", Encoding::Binary, picture(0, -1, 200, 150, 3, 1), 200, 150, 3},
        {"custom 16 x 9 RGBA in ASCII", Encoding::Ascii, picture(1, -1, 16, 9, 4, 1), 16, 9, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("picture.mox");
        WriteThumbnailScene(path, c.encoding, &c.block);
        const FileFacts facts = Gather(path);
        ASSERT_TRUE(facts.opened) << facts.failureText;
        ASSERT_TRUE(facts.thumbnail);
        EXPECT_EQ(facts.thumbnail->width, c.width);
        EXPECT_EQ(facts.thumbnail->height, c.height);
        EXPECT_EQ(facts.thumbnail->channels, c.channels);
        EXPECT_EQ(facts.thumbnail->pixels, c.block.data);
        // The JSON line gives only width, height and channels and no pixels, which is why the
        // size-only reading must produce an identical line.
        EXPECT_TRUE(std::string(InformationJsonLine(facts, path).View())
                        .ends_with(",\"thumbnail\":{\"width\":" + std::to_string(c.width) +
                                   ",\"height\":" + std::to_string(c.height) +
                                   ",\"channels\":" + std::to_string(c.channels) + "}}"));

        // Asked for its size only, the picture is not read, yet told alike.
        const FileFacts sized = Gather(path, false);
        ASSERT_TRUE(sized.thumbnail);
        EXPECT_EQ(sized.thumbnail->width, c.width);
        EXPECT_EQ(sized.thumbnail->height, c.height);
        EXPECT_EQ(sized.thumbnail->channels, c.channels);
        EXPECT_TRUE(sized.thumbnail->pixels.empty());
        EXPECT_EQ(InformationJsonLine(sized, path), InformationJsonLine(facts, path));
    }
}

TEST_F(SceneThumbnailFacts, ShortImageDataIsCompletedWithZeroBytes)
{
    ThumbnailBlock block;
    block.data = {10, 20, 30, 40};
    const std::string path = dir.File("short.mox");
    // The default block is expected to read as 64 x 64 RGB. Its 4 data bytes are kept and every
    // remaining byte is expected to be 0.
    WriteThumbnailScene(path, Encoding::Binary, &block);
    const FileFacts facts = Gather(path);
    ASSERT_TRUE(facts.thumbnail);
    std::vector<std::uint8_t> expected(64 * 64 * 3, 0);
    std::copy(block.data.begin(), block.data.end(), expected.begin());
    EXPECT_EQ(facts.thumbnail->pixels, expected);
}

// A survey reads thousands of files with one manager: the pictures read go with the reader
// that read them instead of piling up in the manager.
TEST_F(SceneThumbnailFacts, ReadingFilesLeavesNoPicturesInTheManager)
{
    ThumbnailBlock block;
    const std::string path = dir.File("kept.mox");
    WriteThumbnailScene(path, Encoding::Binary, &block);
    ASSERT_TRUE(Gather(path).thumbnail);
    // The count is taken after a first gather, so only growth across the five later readings is
    // measured.
    const std::int32_t settled = manager->GetObjectCount();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Gather(path).thumbnail);
    EXPECT_EQ(manager->GetObjectCount(), settled);
}

TEST_F(SceneThumbnailFacts, NoPictureGivesNoThumbnail)
{
    const auto block = [](int sizeCode, int encoding, int customWidth = 0)
    {
        ThumbnailBlock b;
        b.sizeCode = sizeCode;
        b.encoding = encoding;
        b.customWidth = customWidth;
        // A custom height of 10 is set only when a custom width is given.
        b.customHeight = customWidth ? 10 : 0;
        b.data = {1, 2, 3};
        return b;
    };
    const struct
    {
        const char* name;
        std::optional<ThumbnailBlock> block;
    } cases[] = {
        {"no thumbnail block", std::nullopt},
        {"size code 0", block(0, 0)},
        {"a size code that is no size", block(32, 0)},
        {"another image encoding", block(64, 1)},
        {"custom side beyond 4096", block(-1, 0, 5000)},
        {"custom side negative", block(-1, 0, -5)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("none.mox");
        WriteThumbnailScene(path, Encoding::Binary, c.block ? &*c.block : nullptr);
        const FileFacts facts = Gather(path);
        ASSERT_TRUE(facts.opened) << facts.failureText;
        EXPECT_FALSE(facts.thumbnail);
        // The size-only reading must reject the same blocks.
        EXPECT_FALSE(Gather(path, false).thumbnail) << "asked for its size only";
        EXPECT_TRUE(
            std::string(InformationJsonLine(facts, path).View()).ends_with(",\"thumbnail\":null}"));
    }
}

TEST_F(SceneThumbnailFacts, UnreadableFileGivesNoThumbnail)
{
    ThumbnailBlock block;
    block.data = PatternPicture(64, 64, 3);
    const std::string path = dir.File("cut.mox");
    WriteThumbnailScene(path, Encoding::Binary, &block);
    std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    // Cutting the file to half its length makes it fail to open. The JSON then ends with null for
    // both sceneInfo and thumbnail.
    bytes.resize(bytes.size() / 2);
    WriteFileBytes(path, bytes);
    const FileFacts facts = Gather(path);
    EXPECT_FALSE(facts.opened);
    EXPECT_FALSE(facts.thumbnail);
    EXPECT_TRUE(std::string(InformationJsonLine(facts, path).View())
                    .ends_with(",\"sceneInfo\":null,\"thumbnail\":null}"));
}

} // namespace
