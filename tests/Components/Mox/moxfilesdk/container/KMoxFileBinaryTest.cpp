// Reading binary scene files: values and their conversions, arrays, the field cursor, nested
// blocks, and the two byte orders.

#include "MoxFileWalker.h"
#include "MoxTestFileBuilder.h"
#include "container/KMoxFile.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace moxsdk_2012_0;
using moxtest::BinaryBuilder;
using moxtest::Bytes;

namespace
{

// A 7.1 file with a header extension whose section 0 holds what body writes.
Bytes MakeFile(const std::function<void(BinaryBuilder&)>& body, bool bigEndian = false)
{
    // Both byte orders go through the same calls here, which lets the first test compare a file
    // with its big-endian twin.
    BinaryBuilder b(bigEndian);
    b.Header(7100).BeginHeaderExtension(1003, 7100).EndHeaderExtension();
    body(b);
    // Closes the list of records the body wrote with a null record.
    b.Null();
    return b.Take();
}

// The bytes must outlive the opened file, which reads them in place.
bool Open(KMoxFile& file, const Bytes& bytes)
{
    // Arrays are switched on before the open, since several tests read array values through this
    // helper.
    file.SetArraysEnabled(true);
    return file.OpenReadMemory(bytes.data(), bytes.size());
}

// Writes one field per kind of content: every scalar type letter, two strings, a raw value, arrays
// of each element kind, and a Node whose block holds two same-named Child fields, the first with
// its own nested block.
void RichContent(BinaryBuilder& b)
{
    b.Begin("Scalars").C('x').Z(200).Y(-300).I(-70000).L(-5000000000LL).F(1.5f).D(-2.25).End();
    b.Begin("Texts").S("plain").S("Model::Cube").End();
    const Bytes raw{1, 2, 3, 0, 255};
    b.Begin("Raw").R(raw).End();
    b.Begin("Arrays");
    b.Array<std::uint8_t>('b', {1, 0, 1});
    b.Array<std::uint8_t>('c', {7, 250});
    b.Array<std::int16_t>('h', {-2, 300});
    // The trailing true writes this array and the 'd' one below compressed, so the twin comparison
    // also covers decompression in both byte orders.
    b.Array<std::int32_t>('i', {1, -2, 3, -4}, true);
    b.Array<std::int64_t>('l', {-1, 1LL << 40});
    b.Array<float>('f', {0.5f, -8.0f});
    b.Array<double>('d', {1.0 / 3.0, -1e300}, true);
    b.End();
    b.Begin("Node").S("Model::Root").BeginBlock();
    b.Begin("Child").I(1).BeginBlock().FieldI("Leaf", 2).EndBlock().End();
    b.Begin("Child").I(2).End();
    b.EndBlock().End();
}

} // namespace

TEST(KMoxFileBinary, BigEndianFileReadsTheSameAsItsLittleEndianTwinArraysIncluded)
{
    const Bytes little = MakeFile(RichContent, false);
    const Bytes big = MakeFile(RichContent, true);
    // Equal bytes would make the text comparison below prove nothing, so the two files must
    // actually differ.
    ASSERT_NE(little, big);
    KMoxFile a, b;
    ASSERT_TRUE(Open(a, little)) << a.LastErrorText();
    ASSERT_TRUE(Open(b, big)) << b.LastErrorText();
    EXPECT_TRUE(b.IsBigEndian());
    std::string textA, textB;
    ASSERT_TRUE(moxtest::WalkAllSections(a, textA));
    ASSERT_TRUE(moxtest::WalkAllSections(b, textB));
    // Both walks must print identical text, arrays included; the expected snippets below are then
    // checked on one side only.
    EXPECT_EQ(textA, textB);
    // Doubles print with 17 significant digits, so 1.0 / 3.0 shows as 0.33333333333333331, and 1LL
    // << 40 shows as 1099511627776.
    EXPECT_NE(textA.find("Arrays: [3: 1 0 1], [2: 7 250], [2: -2 300], [4: 1 -2 3 -4], "
                         "[2: -1 1099511627776], [2: 0.5 -8], [2: 0.33333333333333331 "
                         "-1.0000000000000001e+300]"),
              std::string::npos)
        << textA;
    EXPECT_NE(textA.find("Texts: \"plain\", \"Model::Cube\""), std::string::npos) << textA;
}

TEST(KMoxFileBinary, ValuesConvertAsTheReaderAsks)
{
    const Bytes bytes = MakeFile(
        [](BinaryBuilder& b)
        {
            // Seven values of mixed types in one field; the reads below take them in order, each
            // with a getter that may differ from the stored type.
            b.Begin("V").F(0.25f).I(7).D(5e-320).L(123456789012LL).D(2.0).I(-1).Y(-5).End();
            b.Begin("S")
                .StoredS(std::string("Cube\0\x01Model", 11))
                .StoredS(std::string("a\0b", 3))
                .End();
        });
    KMoxFile file;
    ASSERT_TRUE(Open(file, bytes));
    ASSERT_TRUE(file.BeginField("V"));
    EXPECT_EQ(file.ValueCount(), 7);
    // ValueType reports the type of the value the cursor is at, here the first one, 'F'.
    EXPECT_EQ(file.ValueType(), 'F');
    EXPECT_EQ(file.NextDouble(), 0.25);
    // The 'I' value 7 is not converted by NextDouble; it comes back as 0.0.
    EXPECT_EQ(file.NextDouble(), 0.0) << "an 'I' value read as a double";
    // 5e-320 lies below the smallest normal double and reads as 0.0.
    EXPECT_EQ(file.NextDouble(), 0.0) << "a denormal";
    EXPECT_EQ(file.NextInt64(), 123456789012LL);
    // A 'D' value read as a time counts seconds: 2.0 becomes 2 * KTime::TicksPerSecond ticks.
    KTime seconds = file.NextTime();
    EXPECT_EQ(seconds.Get(), 2 * KTime::TicksPerSecond);
    EXPECT_EQ(file.NextInt(), -1);
    // A 'Y' value of -5 comes back through NextShort with its sign.
    EXPECT_EQ(file.NextShort(), -5);
    // After the seventh value nothing is left: NextInt gives 0 and NextString an empty string,
    // without failing the field.
    EXPECT_EQ(file.NextInt(), 0) << "past the last value";
    EXPECT_EQ(file.NextString(), "");
    file.EndField();

    ASSERT_TRUE(file.BeginField("S"));
    // The stored text "Cube", the \0\x01 separator and "Model" comes back rebuilt as
    // "Model::Cube".
    EXPECT_EQ(file.NextString(), "Model::Cube");
    // Without that separator the text comes back as stored, its embedded null kept: the view
    // compares all 3 bytes.
    const KString asStored = file.NextString();
    EXPECT_EQ(asStored.View(), std::string_view("a\0b", 3));
    file.EndField();

    // The same texts as views: a rebuilt one lies in the scratch given, a stored one in place.
    file.RewindLevel();
    // RewindLevel lets the same field be begun a second time.
    ASSERT_TRUE(file.BeginField("S"));
    std::string first, second;
    const std::string_view rebuilt = file.NextStringView(first);
    const std::string_view inPlace = file.NextStringView(second);
    EXPECT_EQ(rebuilt, "Model::Cube");
    // The rebuilt text is written into the scratch string passed in, so the view points into
    // first's buffer and lives only as long as first is unchanged.
    EXPECT_EQ(rebuilt.data(), first.data());
    EXPECT_EQ(inPlace, std::string_view("a\0b", 3));
    // The unchanged text is returned as a view of the file's own bytes, so its scratch string
    // stays untouched.
    EXPECT_TRUE(second.empty());
    EXPECT_TRUE(file.NextStringView(first).empty()) << "past the last value";
}

TEST(KMoxFileBinary, TimeValuesOfType64BitAreTicks)
{
    // A 64-bit 'L' value read as a time is taken as ticks as it stands, unlike the 'D' value above
    // that counted seconds.
    const Bytes bytes = MakeFile([](BinaryBuilder& b) { b.Begin("T").L(46186158000LL * 3).End(); });
    KMoxFile file;
    ASSERT_TRUE(Open(file, bytes));
    // The default KTime(0) would come back only if "T" were absent.
    EXPECT_EQ(file.ReadTimeField("T", KTime(0)).Get(), 46186158000LL * 3);
}

TEST(KMoxFileBinary, SameNamedFieldsAreInstancesVisitedInFileOrder)
{
    const Bytes bytes = MakeFile(
        [](BinaryBuilder& b) {
            // Three "Take" fields with an "Other" between them: the name is counted once but has
            // three instances.
            b.FieldS("Take", "one")
                .FieldI("Other", 9)
                .FieldS("Take", "two")
                .FieldS("Take", "three");
        });
    KMoxFile file;
    ASSERT_TRUE(Open(file, bytes));
    // FieldCount counts distinct names, here 2, not the 4 records.
    EXPECT_EQ(file.FieldCount(), 2);
    EXPECT_EQ(file.FieldInstanceCount("Take"), 3);
    EXPECT_EQ(file.FieldInstanceCount("Missing"), 0);
    for (const char* expected : {"one", "two", "three"})
    {
        // Each BeginField of the same name moves to that name's next instance in file order,
        // skipping the Other field.
        ASSERT_TRUE(file.BeginField("Take"));
        EXPECT_EQ(file.NextString(), expected);
        file.EndField();
    }
    // Once all three instances were visited the name yields nothing more until the level is
    // rewound.
    EXPECT_FALSE(file.BeginField("Take"));
    file.RewindLevel();
    ASSERT_TRUE(file.BeginField("Take"));
    EXPECT_EQ(file.NextString(), "one");
    file.EndField();

    // BeginFieldAt takes a name index and an instance index: name 0 is "Take", and its instance 2
    // is the third, "three".
    ASSERT_TRUE(file.BeginFieldAt(0, 2));
    EXPECT_EQ(file.NextString(), "three");
    EXPECT_EQ(file.FieldName(1), "Other");
    // Only names 0 and 1 exist, so name index 2 fails.
    EXPECT_FALSE(file.BeginFieldAt(2, 0));
}

TEST(KMoxFileBinary, NamedReadersGiveTheirDefaultForAbsentFieldsAndLeaveTheCursorAlone)
{
    const Bytes bytes = MakeFile([](BinaryBuilder& b) { b.Begin("A").I(1).I(2).End(); });
    KMoxFile file;
    ASSERT_TRUE(Open(file, bytes));
    ASSERT_TRUE(file.BeginField("A"));
    EXPECT_EQ(file.NextInt(), 1);
    // Reading absent named fields while "A" is open does not move A's cursor: the next NextInt
    // still gives A's second value.
    EXPECT_EQ(file.ReadIntField("Absent", 5), 5);
    EXPECT_EQ(file.ReadStringField("Absent", "d"), "d");
    EXPECT_EQ(file.ReadDoubleField("Absent", 1.5), 1.5);
    EXPECT_EQ(file.NextInt(), 2);
}

TEST(KMoxFileBinary, NestedBlocksAreReadWhenEntered)
{
    const Bytes bytes = MakeFile(
        [](BinaryBuilder& b)
        {
            // Three shapes: a field with values and no block, one with an empty block, and one
            // whose block nests another block.
            b.Begin("NoBlock").I(1).End();
            b.Begin("Empty").BeginBlock().EndBlock().End();
            b.Begin("Outer").BeginBlock();
            b.Begin("Inner").BeginBlock().FieldI("Deep", 42).EndBlock().End();
            b.EndBlock().End();
        });
    KMoxFile file;
    ASSERT_TRUE(Open(file, bytes));
    ASSERT_TRUE(file.BeginField("NoBlock"));
    // A field without a block cannot be entered; EnterBlock fails rather than opening an empty
    // level.
    EXPECT_FALSE(file.HasBlock());
    EXPECT_FALSE(file.EnterBlock());
    file.EndField();

    ASSERT_TRUE(file.BeginField("Empty"));
    ASSERT_TRUE(file.HasBlock());
    ASSERT_TRUE(file.EnterBlock());
    // An entered empty block is a level with no fields.
    EXPECT_EQ(file.FieldCount(), 0);
    file.LeaveBlock();
    file.EndField();

    ASSERT_TRUE(file.BeginField("Outer"));
    ASSERT_TRUE(file.EnterBlock());
    ASSERT_TRUE(file.BeginField("Inner"));
    ASSERT_TRUE(file.EnterBlock());
    // Each EnterBlock adds one level; the top level counts as depth 0.
    EXPECT_EQ(file.LevelDepth(), 2);
    EXPECT_EQ(file.ReadIntField("Deep", 0), 42);
    // Levels are left in the reverse of the order they were entered, each LeaveBlock before the
    // EndField of the field that owns it.
    file.LeaveBlock();
    file.EndField();
    file.LeaveBlock();
    file.EndField();
    EXPECT_EQ(file.LevelDepth(), 0);
    // Back at the top only its three names are counted; the nested "Inner" and "Deep" are not.
    EXPECT_EQ(file.FieldCount(), 3);
}

// One case of the array suite: name becomes the test's suffix, write puts one array value into the
// field, and expected lists its elements as doubles, empty where the array must read as empty.
struct ArrayCase
{
    const char* name;
    std::function<void(BinaryBuilder&)> write;
    std::vector<double> expected;
};

class KMoxFileBinaryArrays : public ::testing::TestWithParam<ArrayCase>
{
};

TEST_P(KMoxFileBinaryArrays, DecodeOrReadAsEmpty)
{
    const ArrayCase& c = GetParam();
    const Bytes bytes = MakeFile(
        [&](BinaryBuilder& b)
        {
            b.Begin("A");
            c.write(b);
            // An 'I' value after the array checks that the cursor moves past the array's bytes
            // even when they do not decode.
            b.I(99).End();
        });
    KMoxFile file;
    ASSERT_TRUE(Open(file, bytes)) << file.LastErrorText();
    ASSERT_TRUE(file.BeginField("A"));
    std::span<const double> elements;
    // NextArray returns true for every case, malformed ones included; those show only as an empty
    // span.
    EXPECT_TRUE(file.NextArray(elements));
    EXPECT_EQ(std::vector<double>(elements.begin(), elements.end()), c.expected);
    EXPECT_EQ(file.NextInt(), 99) << "the rest of the field stays readable";
}

namespace
{
// Lays each value out the way a default-constructed builder appends it, giving bare bytes to hand
// to ArrayBytes.
Bytes Int32Bytes(std::initializer_list<std::int32_t> values)
{
    Bytes out;
    for (std::int32_t v : values)
        BinaryBuilder().Append(out, v);
    return out;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(
    Cases, KMoxFileBinaryArrays,
    ::testing::Values(
        ArrayCase{"raw",
                  [](BinaryBuilder& b) {
                      b.Array<std::int32_t>('i', {4, -5});
                  },
                  {4, -5}},
        ArrayCase{"compressed",
                  [](BinaryBuilder& b) {
                      b.Array<float>('f', {1.5f, 2.5f, 3.5f}, true);
                  },
                  {1.5, 2.5, 3.5}},
        ArrayCase{"compressedEmpty", [](BinaryBuilder& b) { b.ArrayBytes('d', 0, {}, true); }, {}},
        ArrayCase{"rawLengthNotFourTimesCount",
                  [](BinaryBuilder& b) {
                      // A count of 3 'i' elements needs 3 × 4 = 12 bytes, but only 8 are given, so
                      // the array reads as empty.
                      b.ArrayBytes('i', 3, Int32Bytes({1, 2}), false);
                  },
                  {}},
        ArrayCase{"rawZeroCount", [](BinaryBuilder& b) { b.ArrayBytes('i', 0, {}, false); }, {}},
        ArrayCase{"encodingTwo",
                  [](BinaryBuilder& b) {
                      // The 8 bytes would fit a count of 2, but the extra last argument is 2; the
                      // array reads as empty.
                      b.ArrayBytes('i', 2, Int32Bytes({1, 2}), false, 2);
                  },
                  {}},
        ArrayCase{"inflatesShort",
                  [](BinaryBuilder& b) {
                      // Compressed, the data expands to 8 bytes where a count of 3 needs 12.
                      b.ArrayBytes('i', 3, Int32Bytes({1, 2}), true);
                  },
                  {}},
        ArrayCase{"inflatesLong",
                  [](BinaryBuilder& b) {
                      // Here the data expands to 8 bytes where a count of 1 needs only 4: too much
                      // output also reads as empty.
                      b.ArrayBytes('i', 1, Int32Bytes({1, 2}), true);
                  },
                  {}},
        ArrayCase{"notZlib",
                  [](BinaryBuilder& b) {
                      // Uncompressed bytes passed with 1 as the last argument are not a zlib
                      // stream, so decoding fails.
                      b.ArrayBytes('i', 2, Int32Bytes({1, 2}), false, 1);
                  },
                  {}},
        ArrayCase{"claimsMoreThanZlibCanExpand",
                  [](BinaryBuilder& b) {
                      // 0x3FFFFFFF doubles would need about 8 GiB, far more than these few input
                      // bytes could inflate to.
                      b.ArrayBytes('d', 0x3FFFFFFF, Int32Bytes({1, 2}), true);
                  },
                  {}},
        ArrayCase{"integersReadAsDoubles",
                  [](BinaryBuilder& b) {
                      // 1LL << 50 is 1125899906842624, exactly representable in a double, so the
                      // widened values compare equal.
                      b.Array<std::int64_t>('l', {-3, 1LL << 50});
                  },
                  {-3.0, 1125899906842624.0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KMoxFileBinary, CompressedDataFollowedByMoreBytesReadsAsEmpty)
{
    const Bytes bytes = MakeFile(
        [](BinaryBuilder& b)
        {
            BinaryBuilder scratch;
            // A compressed 'i' array of 1, 2, 3 built alone, so that its stream can be copied out.
            scratch.Begin("x").Array<std::int32_t>('i', {1, 2, 3}, true).End();
            // Take the compressed stream out of a scratch record and add a trailing byte.
            const Bytes& s = scratch.Data();
            Bytes stream(s.begin() + 14 + 13, s.end());
            // One extra byte after the end of the stream makes the whole array read as empty
            // rather than as the three values.
            stream.push_back(0);
            // Passed uncompressed with 1 as the last argument, so the reader takes these bytes as
            // the compressed stream itself.
            b.Begin("A").ArrayBytes('i', 3, stream, false, 1).End();
        });
    KMoxFile file;
    ASSERT_TRUE(Open(file, bytes));
    ASSERT_TRUE(file.BeginField("A"));
    std::span<const std::int32_t> elements;
    EXPECT_TRUE(file.NextArray(elements));
    EXPECT_TRUE(elements.empty());
}

TEST(KMoxFileBinary, ArraysConvertBetweenElementKindsWithinRange)
{
    const Bytes bytes = MakeFile(
        [](BinaryBuilder& b)
        {
            // The doubles go past the int32 range both ways, include a NaN, and one has a
            // fraction.
            b.Begin("A").Array<double>('d', {1e300, -1e300, std::nan(""), 2.7}).End();
            b.Begin("B").Array<std::uint8_t>('b', {0, 2}).End();
        });
    KMoxFile file;
    ASSERT_TRUE(Open(file, bytes));
    ASSERT_TRUE(file.BeginField("A"));
    std::span<const std::int32_t> ints;
    ASSERT_TRUE(file.NextArray(ints));
    // Out-of-range doubles clamp to the int32 limits, NaN becomes 0, and 2.7 truncates to 2.
    EXPECT_EQ(std::vector<std::int32_t>(ints.begin(), ints.end()),
              (std::vector<std::int32_t>{std::numeric_limits<std::int32_t>::max(),
                                         std::numeric_limits<std::int32_t>::min(), 0, 2}));
    file.EndField();
    ASSERT_TRUE(file.BeginField("B"));
    std::span<const bool> flags;
    // Bytes read as bools: 0 is false, and 2, not only 1, is true.
    ASSERT_TRUE(file.NextArray(flags));
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_FALSE(flags[0]);
    EXPECT_TRUE(flags[1]);
}

TEST(KMoxFileBinary, NodeIdentifierComesFromNodeIdOrElseParam2a)
{
    // Either field name alone is enough for the file to report a node identifier holding that
    // field's text.
    for (const char* name : {"NodeId", "Param2a"})
    {
        const Bytes bytes = MakeFile([&](BinaryBuilder& b) { b.FieldS(name, "node-7"); });
        KMoxFile file;
        ASSERT_TRUE(Open(file, bytes));
        EXPECT_TRUE(file.HasNodeIdentifier()) << name;
        EXPECT_EQ(file.NodeIdentifier(), "node-7");
    }
    const Bytes plain = MakeFile([](BinaryBuilder& b) { b.FieldI("X", 1); });
    KMoxFile file;
    ASSERT_TRUE(Open(file, plain));
    // A file with neither field reports none.
    EXPECT_FALSE(file.HasNodeIdentifier());
}

TEST(KMoxFileBinary, CursorOperationsWithoutAnOpenSectionChangeNothing)
{
    const Bytes bytes = MakeFile([](BinaryBuilder& b) { b.FieldI("X", 1); });
    KMoxFile file;
    file.SetArraysEnabled(true);
    // The two extra false arguments open the file without opening a section, so there is no level
    // for the cursor.
    ASSERT_TRUE(file.OpenReadMemory(bytes.data(), bytes.size(), false, false));
    EXPECT_FALSE(file.BeginField("X"));
    EXPECT_EQ(file.FieldCount(), 0);
    // Every cursor read returns its empty default instead of failing.
    EXPECT_EQ(file.NextInt(), 0);
    EXPECT_EQ(file.NextString(), "");
    EXPECT_FALSE(file.EnterBlock());
    // With no value to look at, ValueType reports 'S'.
    EXPECT_EQ(file.ValueType(), 'S');
    // None of these calls records an error.
    EXPECT_EQ(file.LastError(), KMoxFileError::None);
    // Opening section 0 afterwards gives normal reads, so the earlier calls left nothing behind.
    ASSERT_TRUE(file.OpenSection(0));
    EXPECT_EQ(file.ReadIntField("X", 0), 1);
}
