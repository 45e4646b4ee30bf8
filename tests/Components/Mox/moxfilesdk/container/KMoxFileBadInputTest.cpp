// Damaged and hostile files: every offset, length and count is checked before it is used, so
// opening and walking them fails cleanly and never reads outside the file.

#include "MoxFileWalker.h"
#include "MoxTestFileBuilder.h"
#include "container/KMoxFile.h"
#include "core/KMoxHeaderInfo.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace moxsdk_2012_0;
using moxtest::BinaryBuilder;
using moxtest::Bytes;

namespace
{

// Header, header extension, then section 0 as written by body, then its null record.
Bytes SmallFile(const std::function<void(BinaryBuilder&)>& body)
{
    // The header extension is written with header version 1003 and format version 7100, and is
    // left empty.
    BinaryBuilder b;
    b.Header(7100).BeginHeaderExtension(1003, 7100).EndHeaderExtension();
    body(b);
    b.Null();
    return b.Take();
}

std::size_t SectionStart()
{
    // With an empty body, the file ends with the null record of section 0. Subtracting that
    // record's 13 bytes gives where section 0's first record starts.
    return SmallFile([](BinaryBuilder&) {}).size() - 13;
}

void PutU32(Bytes& bytes, std::size_t at, std::uint32_t v)
{
    // Copies the four bytes of v in host byte order; the caller must keep at+4 within bytes, since
    // nothing checks it.
    std::memcpy(bytes.data() + at, &v, 4);
}

// Opens from memory; the bytes must outlive the file.
bool Open(KMoxFile& file, const Bytes& bytes)
{
    // Uses the default in-memory open, which requires a valid header.
    file.SetArraysEnabled(true);
    return file.OpenReadMemory(bytes.data(), bytes.size());
}

struct BadCase
{
    const char* name;
    // make builds a fresh byte buffer for each run.
    std::function<Bytes()> make;
};

} // namespace

class KMoxFileBadInput : public ::testing::TestWithParam<BadCase>
{
};

TEST_P(KMoxFileBadInput, FailsToOpenAsCorrupted)
{
    const Bytes bytes = GetParam().make();
    KMoxFile file;
    EXPECT_FALSE(Open(file, bytes));
    EXPECT_EQ(file.LastError(), KMoxFileError::Corrupted);
    EXPECT_FALSE(file.LastErrorText().IsEmpty());
    // A failed open must leave the file closed, not half open.
    EXPECT_FALSE(file.IsOpen());
}

// Most cases build a valid one-field file and then overwrite one field of its first record. Going
// by these cases, that record holds its end offset at +0, its value count at +4, its value list
// length at +8, its name length at +12 and the name from +13. The last lambda names each run after
// its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, KMoxFileBadInput,
    ::testing::Values(
        BadCase{"empty", [] { return Bytes{}; }},
        BadCase{"magicOnly",
                [] {
                    // The explicit length 21 keeps the embedded NUL in the bytes.
                    return moxtest::ToBytes({"Velmora MOX Binary  \0", 21});
                }},
        BadCase{"headerWithoutRecords", [] { return BinaryBuilder().Header(7100).Take(); }},
        BadCase{"endOffsetPointsAtItself",
                []
                {
                    Bytes b = SmallFile([](BinaryBuilder& f) { f.FieldI("A", 1); });
                    // The first record's end offset is set to its own start, so following it would
                    // not advance.
                    PutU32(b, SectionStart(), static_cast<std::uint32_t>(SectionStart()));
                    return b;
                }},
        BadCase{"endOffsetGoesBackwards",
                []
                {
                    Bytes b = SmallFile([](BinaryBuilder& f) { f.FieldI("A", 1).FieldI("B", 2); });
                    // 13 + 1 + 5 skips the first record: its 13 fixed bytes, the one-letter name
                    // and five bytes of values. This lands at the second record's end offset.
                    const std::size_t second = SectionStart() + 13 + 1 + 5;
                    PutU32(b, second, static_cast<std::uint32_t>(SectionStart() + 4));
                    return b;
                }},
        BadCase{"endOffsetBeyondTheFile",
                []
                {
                    Bytes b = SmallFile([](BinaryBuilder& f) { f.FieldI("A", 1); });
                    // The offset is far past the end of this small buffer.
                    PutU32(b, SectionStart(), 0x7FFFFFF0);
                    return b;
                }},
        BadCase{"valueListLongerThanItsRecord",
                []
                {
                    Bytes b = SmallFile([](BinaryBuilder& f) { f.FieldI("A", 1); });
                    PutU32(b, SectionStart() + 8, 40);
                    return b;
                }},
        BadCase{"unknownTypeCode",
                []
                {
                    Bytes b = SmallFile([](BinaryBuilder& f) { f.FieldI("A", 1); });
                    // The byte right after the one-letter name is the first value's type code.
                    b[SectionStart() + 13 + 1] = 'X';
                    return b;
                }},
        BadCase{"stringLongerThanItsValueList",
                []
                {
                    Bytes b = SmallFile([](BinaryBuilder& f) { f.FieldS("A", "abc"); });
                    // The string length sits right after the type code.
                    PutU32(b, SectionStart() + 13 + 1 + 1, 0xFFFFFFF0);
                    return b;
                }},
        BadCase{"moreValuesThanTheListHolds",
                []
                {
                    Bytes b = SmallFile([](BinaryBuilder& f) { f.FieldI("A", 1); });
                    PutU32(b, SectionStart() + 4, 0xFFFFFFFF);
                    return b;
                }},
        BadCase{"arrayDataLongerThanItsValueList",
                []
                {
                    Bytes b = SmallFile(
                        [](BinaryBuilder& f) {
                            f.Begin("A").Array<std::int32_t>('i', {1, 2}).End();
                        });
                    // This write lands 8 bytes past the array's type code.
                    PutU32(b, SectionStart() + 13 + 1 + 1 + 8, 0x10000000);
                    return b;
                }},
        BadCase{"nameLongerThanItsRecord",
                []
                {
                    Bytes b = SmallFile([](BinaryBuilder& f) { f.FieldI("A", 1); });
                    // A name length of 255 runs past the end of the record.
                    b[SectionStart() + 12] = 255;
                    return b;
                }},
        BadCase{"headerExtensionBlockBroken",
                []
                {
                    Bytes b = SmallFile([](BinaryBuilder& f) { f.FieldI("A", 1); });
                    // The first record inside the extension's block points back at itself.
                    const std::size_t inner = 27 + 13 + 18;
                    PutU32(b, inner, static_cast<std::uint32_t>(inner));
                    return b;
                }},
        BadCase{"noNullRecordAtTheEnd",
                []
                {
                    Bytes b = SmallFile([](BinaryBuilder& f) { f.FieldI("A", 1); });
                    // This removes the trailing null record of section 0.
                    b.resize(b.size() - 13);
                    return b;
                }},
        BadCase{"asciiWithoutHeaderLine", [] { return moxtest::ToBytes("A: 1\n"); }},
        BadCase{"binaryLookingGarbage", [] { return Bytes(300, 0xA7); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KMoxFileBadInputs, EveryTruncationOfAFileFailsCleanly)
{
    // The file holds a string value, a double array, a block with a child, and a field after the
    // block, so the cuts fall inside each kind of data.
    const Bytes whole = SmallFile(
        [](BinaryBuilder& b)
        {
            b.Begin("Node").S("Model::A").Array<double>('d', {1, 2, 3}, true).BeginBlock();
            b.FieldI("Child", 1).EndBlock().End();
            b.FieldS("Tail", "end");
        });
    // Every prefix, from empty up to one byte short, must fail as Corrupted; the whole file must
    // open.
    for (std::size_t size = 0; size < whole.size(); ++size)
    {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        KMoxFile file;
        EXPECT_FALSE(Open(file, cut)) << size;
        EXPECT_EQ(file.LastError(), KMoxFileError::Corrupted) << size;
    }
    KMoxFile file;
    EXPECT_TRUE(Open(file, whole));
}

TEST(KMoxFileBadInputs, AnEmptyFileOnDiskFailsWithCodeZero)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "mox-empty.mox";
    // The file is created with zero bytes.
    std::ofstream(path).close();
    KMoxFile file;
    EXPECT_FALSE(file.OpenRead(path.string().c_str()));
    EXPECT_EQ(file.LastError(), KMoxFileError::Corrupted);
    std::filesystem::remove(path);

    KMoxFile missing;
    EXPECT_FALSE(missing.OpenRead((path.string() + ".absent").c_str()));
    // A path that does not exist is reported as FileNotOpened, not Corrupted.
    EXPECT_EQ(missing.LastError(), KMoxFileError::FileNotOpened);
}

TEST(KMoxFileBadInputs, RandomBytesFailOrWalkToTheEndWithoutHarm)
{
    // A fixed seed makes every round repeat exactly.
    std::mt19937 random(20100929);
    const Bytes header = BinaryBuilder().Header(7100).Take();
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "mox-random.mox";
    for (int round = 0; round < 300; ++round)
    {
        Bytes bytes(1 + random() % 1500);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        // In odd rounds the buffer is grown if needed to hold the header, which is then copied
        // over its start.
        if (round % 2 == 1)
        {
            // Half of them pass the header and reach the record reader.
            bytes.resize(std::max(bytes.size(), header.size()));
            std::copy(header.begin(), header.end(), bytes.begin());
        }

        KMoxFile strict;
        if (!Open(strict, bytes))
        {
            EXPECT_EQ(strict.LastError(), KMoxFileError::Corrupted) << round;
        }
        else
        {
            // The walk's result is ignored; it only has to finish without reading outside the
            // buffer.
            std::string text;
            moxtest::WalkAllSections(strict, text);
        }

        // Only even rounds reach this branch, so these buffers never carry the copied header.
        if (round % 10 == 0)
        {
            // The lenient open does not take binary noise for an ASCII file.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            KMoxFile lenient;
            lenient.SetArraysEnabled(true);
            if (round % 2 == 0)
            {
                EXPECT_FALSE(lenient.OpenRead(path.string().c_str())) << round;
                EXPECT_EQ(lenient.LastError(), KMoxFileError::Corrupted);
            }
        }
    }
    std::filesystem::remove(path);
}

TEST(KMoxFileBadInputs, ANestedBlockReachingOutsideItsRecordFailsOnlyThatBlock)
{
    Bytes bytes = SmallFile(
        [](BinaryBuilder& b)
        {
            b.Begin("Outer").BeginBlock().FieldI("Inner", 1).EndBlock().End();
            b.FieldI("After", 2);
        });
    // The inner record's end offset jumps past the end of the outer record.
    const std::size_t inner = SectionStart() + 13 + 5;
    // The inner record's end is set to the start of the null record, past where Outer ends; inner
    // is Outer's 13 fixed bytes plus its five-letter name.
    PutU32(bytes, inner, static_cast<std::uint32_t>(bytes.size() - 13));
    KMoxFile file;
    // The open still succeeds, because the broken block is found only when it is entered.
    ASSERT_TRUE(Open(file, bytes)) << file.LastErrorText();
    ASSERT_TRUE(file.BeginField("Outer"));
    EXPECT_FALSE(file.EnterBlock());
    EXPECT_EQ(file.LastError(), KMoxFileError::Corrupted);
    file.EndField();
    // The sibling after the broken block is still readable.
    EXPECT_EQ(file.ReadIntField("After", 0), 2);
}

TEST(KMoxFileBadInputs, FooterChainsThatPointNowhereEndTheWalk)
{
    for (const std::uint32_t distance : {0xFFFFFFFFu, 1u, 144u})
    {
        BinaryBuilder b;
        // The file has one field, a null record, and then a footer.
        b.Header(7100).FieldI("A", 1).Null();
        b.Footer({}, 0, true, 7100);
        Bytes bytes = b.Take();
        // The word 144 bytes before the end gets a distance that is very large, very small, or 144
        // itself.
        PutU32(bytes, bytes.size() - 144, distance);
        KMoxFile file;
        file.SetArraysEnabled(true);
        ASSERT_TRUE(file.OpenReadMemory(bytes.data(), bytes.size(), false, false)) << distance;
        // Whatever the distance, a bad chain adds at most one section, and walking all sections
        // must end.
        EXPECT_LE(file.SectionCount(), 2);
        std::string text;
        moxtest::WalkAllSections(file, text);
    }
}

TEST(KMoxFileBadInputs, DeepAsciiNestingIsBounded)
{
    // 20000 nested levels, each with a single block field, with one leaf at the bottom.
    constexpr int kDepth = 20000;
    std::string text = "; MOX 7.1.0 project file\n";
    for (int i = 0; i < kDepth; ++i)
        text += "A: {\n";
    text += "Leaf: 1\n";
    for (int i = 0; i < kDepth; ++i)
        text += "}\n";
    KMoxFile file;
    const Bytes bytes = moxtest::ToBytes(text);
    ASSERT_TRUE(Open(file, bytes)) << file.LastErrorText();
    int entered = 0;
    // Entering stops at some depth limit, after more than 100 levels but well short of the leaf,
    // and the last EnterBlock leaves LastError at Corrupted.
    while (file.BeginField("A") && file.EnterBlock())
        ++entered;
    EXPECT_GT(entered, 100);
    EXPECT_LT(entered, kDepth);
    EXPECT_EQ(file.LastError(), KMoxFileError::Corrupted);
}

TEST(KMoxFileBadInputs, StrayClosingBracesEndTheAsciiLevel)
{
    // The first "}" ends the top level, so B is never reached.
    const Bytes bytes = moxtest::ToBytes("; MOX 7.1.0 project file\nA: 1\n}}}\nB: 2\n");
    KMoxFile file;
    ASSERT_TRUE(Open(file, bytes));
    EXPECT_EQ(file.ReadIntField("A", 0), 1);
    EXPECT_EQ(file.FieldCount(), 1);
}
