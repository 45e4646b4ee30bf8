#include "container/KMoxFileStream.h"

#include "MoxWriterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace moxsdk_2012_0
{
namespace
{

std::vector<std::uint8_t> Pattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7919u) >> 3);
    return bytes;
}

std::string WriteFile(const moxtest::ScratchDir& dir, const std::vector<std::uint8_t>& bytes)
{
    const std::string path = dir.File("stream.bin");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Readers hop between a file's start, its records and its end; every hop reads what the file
// holds there, whatever the read window held before, and nothing past the end. A file small
// enough to be held whole is lent once and stays lent as it was, wherever the hops go.
TEST(KMoxFileStream, HopsReadTheFileAsItIs)
{
    struct Hop
    {
        std::int64_t at;
        std::size_t size;
    };
    for (const std::size_t fileSize :
         {std::size_t{5828}, std::size_t{65536}, std::size_t{200003}, std::size_t{300007}})
    {
        SCOPED_TRACE(fileSize);
        moxtest::ScratchDir dir;
        const std::vector<std::uint8_t> content = Pattern(fileSize);
        KMoxFileStream stream(WriteFile(dir, content), "rb");
        ASSERT_TRUE(stream.IsOpen());
        const auto size = static_cast<std::int64_t>(fileSize);
        const std::span<const std::uint8_t> held = stream.HeldWhole();
        EXPECT_EQ(held.size(), fileSize <= (std::size_t{256} << 10) ? fileSize : 0);
        const Hop hops[] = {
            {4096, 100},     {size - 10, 10}, {size, 16},
            {0, 30},         {size - 5, 64},  {4090, 20},
            {65530, 20},     {size + 100, 8}, {size - 70000, 70000 + 50},
            {131072 - 3, 6}, {1, 1},
        };
        for (const Hop& hop : hops)
        {
            if (hop.at < 0)
                continue;
            SCOPED_TRACE(hop.at);
            ASSERT_TRUE(stream.Seek(hop.at, KMoxSeekOrigin::Begin));
            std::vector<std::uint8_t> read(hop.size);
            const std::size_t got = stream.Read(read.data(), read.size());
            const std::size_t expected =
                hop.at >= size
                    ? 0
                    : std::min<std::size_t>(hop.size, static_cast<std::size_t>(size - hop.at));
            ASSERT_EQ(got, expected);
            EXPECT_TRUE(std::equal(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(got),
                                   content.begin() + std::min<std::int64_t>(hop.at, size)));
            EXPECT_EQ(stream.AtEnd(), got < hop.size);
            EXPECT_EQ(stream.Tell(), hop.at + static_cast<std::int64_t>(got));
        }
        EXPECT_FALSE(stream.HasError());
        EXPECT_EQ(stream.Size(), size);
        EXPECT_TRUE(std::equal(held.begin(), held.end(), content.begin()));
        EXPECT_EQ(stream.HeldWhole().data(), held.data());
    }
}

// A file open for update may change under what was lent: it lends nothing.
TEST(KMoxFileStream, AFileOpenForUpdateLendsNothing)
{
    moxtest::ScratchDir dir;
    KMoxFileStream stream(WriteFile(dir, Pattern(1000)), "r+b");
    ASSERT_TRUE(stream.IsOpen());
    EXPECT_TRUE(stream.HeldWhole().empty());
}

} // namespace
} // namespace moxsdk_2012_0
