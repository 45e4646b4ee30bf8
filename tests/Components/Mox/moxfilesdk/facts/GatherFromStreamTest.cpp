/*
 * Checks that gathering file facts from a caller's stream gives the same facts as gathering them
 * from the same bytes held in memory, and that a stream whose reads start failing leaves the file
 * not opened. WatchedStream wraps a KMoxMemoryStream, counts the bytes read and the write
 * requests, and can refuse any read that reaches past a chosen offset. Each fixture is first
 * gathered from memory, and that result is the expected value for the stream run. The two results
 * are compared through their JSON lines.
 */
#include "container/KMoxMemoryStream.h"
#include "facts/GatherFileFacts.h"
#include "facts/InformationJson.h"
#include "facts/InformationReport.h"
#include "io/KMoxObjectManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace moxsdk_2012_0;

namespace
{

// A missing or unreadable fixture gives an empty vector, which the tests assert against.
std::vector<std::uint8_t> FixtureBytes(const std::string& name)
{
    std::ifstream in(std::string(MOX_TEST_FIXTURE_DIR) + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A caller's stream over memory that counts what is asked of it and can fail its reads from a
// given byte on, as a stream of another process does when that process goes away.
class WatchedStream final : public KMoxStream
{
public:
    // The default failFrom of UINT64_MAX leaves reads succeeding at any realistic offset.
    WatchedStream(std::span<const std::uint8_t> bytes, std::uint64_t failFrom = UINT64_MAX)
        : memory_(bytes), failFrom_(failFrom)
    {
    }
    std::size_t Read(void* buffer, std::size_t size) override
    {
        const std::int64_t at = memory_.Tell();
        // A read fails when it would end past failFrom. With failFrom 10, a 4-byte read at 8 ends
        // at 12 and fails, while a 6-byte read at 4 ends at 10 and passes. A negative Tell skips
        // the check. A failed read does not move the position, and failed_ is never reset, so
        // HasError stays true from then on.
        if (at >= 0 && static_cast<std::uint64_t>(at) + size > failFrom_)
        {
            failed_ = true;
            return 0;
        }
        const std::size_t count = memory_.Read(buffer, size);
        bytesRead += count;
        return count;
    }
    std::size_t Write(const void*, std::size_t size) override
    {
        // Only the requested size is recorded. Nothing is written and 0 is returned, so any write
        // attempt shows up in writes.
        writes += size;
        return 0;
    }
    bool Seek(std::int64_t offset, KMoxSeekOrigin origin) override
    {
        return memory_.Seek(offset, origin);
    }
    std::int64_t Tell() override { return memory_.Tell(); }
    bool HasError() const override { return failed_; }
    bool AtEnd() const override { return memory_.AtEnd(); }
    std::int64_t Size() override { return memory_.Size(); }

    // These counters are public so that the tests can read them after gathering.
    std::uint64_t bytesRead = 0;
    std::uint64_t writes = 0;

private:
    KMoxMemoryStream memory_;
    std::uint64_t failFrom_;
    bool failed_ = false;
};

// The parameter is a fixture's base name without the .mox extension.
class GatherFromStream : public ::testing::TestWithParam<const char*>
{
protected:
    KMoxObjectManagerPtr manager{KMoxObjectManager::Create()};

    FileFacts FromStream(KMoxStream& stream)
    {
        FileFactsSource source;
        source.stream = &stream;
        source.detectFormat = true;
        return GatherFileFacts(*manager, source, false);
    }
};

TEST_P(GatherFromStream, GivesTheFactsOfTheSameBytesInMemoryAndNeverWrites)
{
    const std::vector<std::uint8_t> bytes = FixtureBytes(std::string(GetParam()) + ".mox");
    ASSERT_FALSE(bytes.empty());
    FileFactsSource inMemory;
    inMemory.bytes = &bytes;
    inMemory.readOnly = true;
    inMemory.detectFormat = true;
    // The in-memory gather is the reference. If it does not open the file, the comparison is
    // meaningless, hence the ASSERT.
    const FileFacts expected = GatherFileFacts(*manager, inMemory, false);
    ASSERT_TRUE(expected.opened);

    WatchedStream stream(bytes);
    const FileFacts facts = FromStream(stream);
    ASSERT_TRUE(facts.opened) << facts.failureText.Str();
    // Both lines are given the same name "f", so any difference between them must come from the
    // source.
    EXPECT_EQ(std::string(InformationJsonLine(facts, "f").View()),
              std::string(InformationJsonLine(expected, "f").View()));
    EXPECT_EQ(stream.writes, 0u);
    // A nonzero byte count shows the facts came through the stream and not from somewhere else.
    EXPECT_GT(stream.bytesRead, 0u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GatherFromStream,
                         ::testing::Values("scene-v71", "scene-v71-ascii", "scene-v70",
                                           "scene-v61-summary", "scene-v58", "scene-v71-be",
                                           "noheader-v71"),
                         [](const auto& info)
                         {
                             // gtest test names accept only letters, digits and underscores, so
                             // "scene-v71" becomes "scene_v71".
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-')
                                     c = '_';
                             return n;
                         });

TEST(GatherFromStreamFailures, ReadsThatFailAnywhereGiveAFileThatDidNotOpen)
{
    KMoxObjectManagerPtr manager{KMoxObjectManager::Create()};
    const std::vector<std::uint8_t> bytes = FixtureBytes("scene-v71.mox");
    ASSERT_FALSE(bytes.empty());
    // Offset 0 fails the very first read, 10 and 200 fail early reads, and half the file size
    // fails a read partway through.
    for (const std::uint64_t failFrom : {std::uint64_t{0}, std::uint64_t{10}, std::uint64_t{200},
                                         static_cast<std::uint64_t>(bytes.size() / 2)})
    {
        SCOPED_TRACE(failFrom);
        WatchedStream stream(bytes, failFrom);
        FileFactsSource source;
        source.stream = &stream;
        const FileFacts facts = GatherFileFacts(*manager, source, true);
        EXPECT_FALSE(facts.opened);
        // Even a failed gather must not try to write.
        EXPECT_EQ(stream.writes, 0u);
    }
}

} // namespace
