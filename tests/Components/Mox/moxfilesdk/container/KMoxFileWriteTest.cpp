/*
 * Writes scene files through KMoxFile and checks what lands on disk, either byte by byte at fixed
 * offsets or by opening the result again and reading it back. BareBinary makes a header-only
 * binary file whose first record starts at byte 27. WriteComplete adds a header extension, section
 * 0 and a footer, and OpenForReading opens with arrays enabled. Writes go in the order
 * BeginFieldWrite, values, an optional BeginBlockWrite/EndBlockWrite pair, then EndFieldWrite.
 * Once a write fails, its error stays stored and later writes refuse, which several cases check.
 */
#include "MoxWriterTestSupport.h"

#include "container/KMoxFile.h"
#include "container/internal/KMoxFooterCode.h"
#include "container/KMoxWriterIdentity.h"
#include "core/KMoxHeaderInfo.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

using namespace moxsdk_2012_0;
using moxtest::ReadFileBytes;
using moxtest::ReadFileText;
using moxtest::ScratchDir;
using moxtest::U32At;

namespace
{

// A writer identity that only answers whether it is native. The header test uses it to show which
// writers set customWriter when the file is read back.
class Writer final : public KMoxWriterIdentity
{
public:
    explicit Writer(bool native) : native_(native) {}
    bool IsNativeWriter() const override { return native_; }

private:
    bool native_;
};

// Record layout offsets of a field written right after the 27-byte file header.
constexpr std::size_t kFirstRecord = 27;

// Writes a binary file without header extension or section, so that records start at 27.
std::vector<std::uint8_t> BareBinary(const ScratchDir& dir,
                                     const std::function<void(KMoxFile&)>& body, int version = 7100)
{
    const std::string path = dir.File("bare.mox");
    KMoxFile file;
    // Creates with no writer identity, at the given version and in binary encoding.
    EXPECT_TRUE(file.Create(KString(path), nullptr, version, true));
    body(file);
    // The error check after Close also catches failures the body's calls left stored.
    file.Close();
    EXPECT_EQ(file.LastError(), KMoxFileError::None) << file.LastErrorText();
    return ReadFileBytes(path);
}

// A complete file: header extension, section 0 with body's fields, footer.
std::string WriteComplete(const ScratchDir& dir, bool binary,
                          const std::function<void(KMoxFile&)>& body, int version = 7100,
                          const std::string& name = "scene.mox")
{
    const std::string path = dir.File(name);
    KMoxHeaderInfo header;
    // The version to write travels in the header record, not as a Create argument.
    header.fileVersionToWrite = version;
    KMoxFile file;
    EXPECT_TRUE(file.CreateWithHeader(KString(path), nullptr, binary, false, &header));
    body(file);
    file.Close();
    EXPECT_EQ(file.LastError(), KMoxFileError::None) << file.LastErrorText();
    return path;
}

bool OpenForReading(KMoxFile& file, const std::string& path, KMoxHeaderInfo* header = nullptr)
{
    // Arrays are enabled before opening, since files of version 7100 and up are refused without
    // them.
    file.SetArraysEnabled(true);
    return file.OpenRead(KString(path), false, true, header);
}

} // namespace

TEST(KMoxFileWrite, EmptyFieldIsThirteenBytesPlusItsName)
{
    ScratchDir dir;
    const auto bytes = BareBinary(dir,
                                  [](KMoxFile& f)
                                  {
                                      f.BeginFieldWrite("Empty");
                                      f.EndFieldWrite();
                                      f.BeginFieldWrite("Next");
                                      f.EndFieldWrite();
                                  });
    // The first record ends where the second begins; the last stays pending (no section).
    ASSERT_GE(bytes.size(), kFirstRecord + 13 + 5);
    // Each record starts with three 32-bit words and a name-length byte: the offset where the
    // record ends, the value count and the value list length. That makes 13 bytes plus the name,
    // so "Empty" with no values ends at 27 + 13 + 5 = 45, with both count words 0.
    EXPECT_EQ(U32At(bytes, kFirstRecord), kFirstRecord + 13 + 5);
    EXPECT_EQ(U32At(bytes, kFirstRecord + 4), 0u);
    EXPECT_EQ(U32At(bytes, kFirstRecord + 8), 0u);
    EXPECT_EQ(bytes[kFirstRecord + 12], 5);
    EXPECT_EQ(std::string(bytes.begin() + kFirstRecord + 13, bytes.begin() + kFirstRecord + 18),
              "Empty");
}

TEST(KMoxFileWrite, EmptyBlockIsOneNullRecordAfterTheValueList)
{
    ScratchDir dir;
    const auto bytes = BareBinary(dir,
                                  [](KMoxFile& f)
                                  {
                                      f.BeginFieldWrite("P");
                                      f.WriteInt(7);
                                      f.BeginBlockWrite();
                                      f.EndBlockWrite();
                                      f.EndFieldWrite();
                                      f.BeginFieldWrite("Q");
                                      f.EndFieldWrite();
                                  });
    // "P" has a one-byte name, so its value list starts at 27 + 13 + 1 = 41. Type 'I' and a 4-byte
    // int make 5 bytes, so the block begins at 46. The block holds only a 13-byte all-zero null
    // record, so the record ends at 59.
    const std::size_t valueList = kFirstRecord + 13 + 1;
    const std::size_t block = valueList + 5;
    EXPECT_EQ(U32At(bytes, kFirstRecord), block + 13);
    EXPECT_EQ(U32At(bytes, kFirstRecord + 4), 1u);
    EXPECT_EQ(U32At(bytes, kFirstRecord + 8), 5u);
    EXPECT_EQ(bytes[valueList], 'I');
    EXPECT_EQ(U32At(bytes, valueList + 1), 7u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + block, bytes.begin() + block + 13),
              std::vector<std::uint8_t>(13, 0));
}

TEST(KMoxFileWrite, QuotedNameIsStoredWithoutItsQuotesAndObjectNamesInStoredOrder)
{
    ScratchDir dir;
    const auto bytes = BareBinary(dir,
                                  [](KMoxFile& f)
                                  {
                                      // The name is passed with quotes and stored as the 3 bytes A
                                      // B.
                                      f.BeginFieldWrite("\"A B\"");
                                      f.WriteString("Model::Cube");
                                      f.EndFieldWrite();
                                  });
    EXPECT_EQ(bytes[kFirstRecord + 12], 3);
    // The value starts after the 13 header bytes and the 3-byte name, and its type code and 4-byte
    // length take 5 more. "Model::Cube" is stored as the name part, then the bytes 0 and 1, then
    // the class part, still 11 bytes in all.
    const std::string stored(bytes.begin() + kFirstRecord + 16 + 5,
                             bytes.begin() + kFirstRecord + 16 + 5 + 11);
    EXPECT_EQ(stored, std::string("Cube\0\1Model", 11));
}

TEST(KMoxFileWrite, SupportedWriteVersion)
{
    const struct
    {
        int asked, written;
    } cases[] = {{7200, 7200}, {5800, 5800}, {6100, 6100}, {7100, 7100}, {7000, 7100},
                 {7099, 7100}, {6000, 7200}, {0, 7200},    {8000, 7200}, {-1, 7200}};
    // 5800, 6100, 7100 and 7200 are kept; 7000 and 7099 go up to 7100; 6000, 0, 8000 and -1 all
    // become 7200.
    for (const auto& c : cases)
        EXPECT_EQ(KMoxFile::SupportedWriteVersion(c.asked), c.written) << c.asked;
}

TEST(KMoxFileWrite, HeaderVersionFieldIs3000BelowVersion6)
{
    ScratchDir dir;
    const struct
    {
        int version;
        std::uint32_t headerField;
    } cases[] = {{5800, 3000}, {6100, 6100}, {7100, 7100}};
    for (const auto& c : cases)
    {
        const std::string path = WriteComplete(
            dir, true, [](KMoxFile&) {}, c.version);
        const auto bytes = ReadFileBytes(path);
        // The binary header is the 21-byte magic, an unchecked byte at 21, a zero byte at 22 and
        // the 32-bit version field at 23, which puts the first record at 27.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 21),
                  std::string("Velmora MOX Binary  \0", 21));
        EXPECT_EQ(bytes[22], 0);
        EXPECT_EQ(U32At(bytes, 23), c.headerField) << c.version;
        KMoxFile file;
        ASSERT_TRUE(OpenForReading(file, path)) << file.LastErrorText();
        // For 5800 the header says 3000, yet the version reads back as 5800 from the extension.
        EXPECT_EQ(file.FileVersion(), c.version);
    }
}

TEST(KMoxFileWrite, CompressionStartsAt1024Elements)
{
    ScratchDir dir;
    const struct
    {
        const char* name;
        int count;
        bool compressOn;
        std::uint32_t encoding;
    } cases[] = {{"below the minimum", 1000, true, 0},
                 {"at the minimum", 1024, true, 1},
                 {"compression off", 4096, false, 0}};
    for (const auto& c : cases)
    {
        // Below 1024 elements, or with compression off, the array is stored plain (encoding 0); at
        // 1024 with compression on it is compressed (encoding 1).
        std::vector<double> values(static_cast<std::size_t>(c.count));
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<double>(i % 7) * 0.5;
        const auto bytes = BareBinary(dir,
                                      [&](KMoxFile& f)
                                      {
                                          f.SetCompressArrays(c.compressOn);
                                          f.BeginFieldWrite("A");
                                          f.WriteArray(c.count, values.data());
                                          f.EndFieldWrite();
                                          f.BeginFieldWrite("B");
                                          f.EndFieldWrite();
                                      });
        // The one-byte name "A" puts the value's type code at 27 + 13 + 1 = 41. After it come the
        // element count, the encoding and the byte length, each 32 bits.
        const std::size_t code = kFirstRecord + 14;
        ASSERT_EQ(bytes[code], 'd') << c.name;
        EXPECT_EQ(U32At(bytes, code + 1), static_cast<std::uint32_t>(c.count)) << c.name;
        EXPECT_EQ(U32At(bytes, code + 5), c.encoding) << c.name;
        const std::uint32_t length = U32At(bytes, code + 9);
        if (c.encoding == 0)
        {
            // Plain doubles take 8 bytes each, so 1000 elements give 8000.
            EXPECT_EQ(length, static_cast<std::uint32_t>(c.count) * 8) << c.name;
        }
        else
        {
            EXPECT_LT(length, static_cast<std::uint32_t>(c.count) * 8) << c.name;
        }
        // The value list is 13 bytes (the code, count, encoding and length) plus the data.
        EXPECT_EQ(U32At(bytes, kFirstRecord + 8), 13 + length) << c.name;
    }
}

namespace
{

// Every value kind in one section, with repeated fields and nested blocks.
void WriteEveryKind(KMoxFile& f)
{
    // Eleven scalar values of different kinds in one field, including an object name and an empty
    // string.
    f.BeginFieldWrite("Scalars");
    f.WriteChar('x');
    f.WriteByte(-5);
    f.WriteShort(-300);
    f.WriteInt(-70000);
    f.WriteBool(true);
    f.WriteInt64(-5000000000LL);
    f.WriteFloat(1.5f);
    f.WriteDouble(30.48);
    f.WriteString("text");
    f.WriteString("Model::Cube");
    f.WriteString("");
    f.EndFieldWrite();
    const std::uint8_t raw[] = {0, 1, 2, 250, 255};
    // The raw bytes cover 0 and 255, the two ends of the byte range.
    f.WriteRawField("Raw", raw, sizeof raw);
    f.WriteTimeField("Time", KTime(46186158000LL * 3));
    f.BeginFieldWrite("Take");
    f.WriteString("first");
    f.BeginBlockWrite();
    f.WriteIntField("Inner", 1);
    f.BeginFieldWrite("Deeper");
    f.BeginBlockWrite();
    f.WriteDoubleField("Leaf", -0.25);
    f.EndBlockWrite();
    f.EndFieldWrite();
    f.EndBlockWrite();
    f.EndFieldWrite();
    // A second "Take" field follows the first, so the name appears twice at this level.
    f.WriteStringField("Take", "second");
    const std::int32_t ints[] = {1, -2, 3, 2147483647};
    const std::int64_t longs[] = {-1, 5000000000LL};
    const double doubles[] = {0.5, -1e300, 3.25};
    f.BeginFieldWrite("Arrays");
    f.WriteArray(4, ints);
    f.WriteArray(2, longs);
    f.WriteArray(3, doubles);
    // A zero-count array with null data is still written, as an empty array.
    f.WriteArray(0, static_cast<const double*>(nullptr));
    f.EndFieldWrite();
}

// Reads back what WriteEveryKind wrote; kinds as the encoding keeps them.
void ExpectEveryKind(KMoxFile& f, bool binary)
{
    ASSERT_TRUE(f.BeginField("Scalars"));
    ASSERT_EQ(f.ValueCount(), 11);
    if (binary)
    {
        // ASCII keeps no value types, so the first type code is only checked in binary.
        EXPECT_EQ(f.ValueType(), 'C');
    }
    EXPECT_EQ(f.NextChar(), 'x');
    // The byte written as -5 comes back through NextInt and is cast to int8 before comparing.
    EXPECT_EQ(static_cast<std::int8_t>(f.NextInt()), -5);
    EXPECT_EQ(f.NextShort(), -300);
    EXPECT_EQ(f.NextInt(), -70000);
    EXPECT_TRUE(f.NextBool());
    EXPECT_EQ(f.NextInt64(), -5000000000LL);
    EXPECT_EQ(f.NextFloat(), 1.5f);
    EXPECT_EQ(f.NextDouble(), 30.48);
    EXPECT_EQ(f.NextString(), "text");
    EXPECT_EQ(f.NextString(), "Model::Cube");
    EXPECT_EQ(f.NextString(), "");
    f.EndField();
    ASSERT_TRUE(f.BeginField("Raw"));
    const auto raw = f.NextRaw();
    EXPECT_EQ(std::vector<std::uint8_t>(raw.begin(), raw.end()),
              (std::vector<std::uint8_t>{0, 1, 2, 250, 255}));
    f.EndField();
    EXPECT_EQ(f.ReadTimeField("Time", KTime()).Get(), 46186158000LL * 3);
    // Both Take fields are counted: the one with the block and the one holding "second".
    EXPECT_EQ(f.FieldInstanceCount("Take"), 2);
    ASSERT_TRUE(f.BeginField("Take"));
    EXPECT_EQ(f.NextString(), "first");
    ASSERT_TRUE(f.EnterBlock());
    EXPECT_EQ(f.ReadIntField("Inner", 0), 1);
    ASSERT_TRUE(f.BeginField("Deeper"));
    ASSERT_TRUE(f.EnterBlock());
    EXPECT_EQ(f.ReadDoubleField("Leaf", 0.0), -0.25);
    f.LeaveBlock();
    f.EndField();
    f.LeaveBlock();
    f.EndField();
    // ReadStringField finds the second Take, which holds "second".
    EXPECT_EQ(f.ReadStringField("Take"), "second");
    // Each array read replaces the elements of the previous one.
    ASSERT_TRUE(f.BeginField("Arrays"));
    std::span<const std::int32_t> ints;
    std::span<const std::int64_t> longs;
    std::span<const double> doubles;
    ASSERT_TRUE(f.NextArray(ints));
    EXPECT_EQ(std::vector<std::int32_t>(ints.begin(), ints.end()),
              (std::vector<std::int32_t>{1, -2, 3, 2147483647}));
    ASSERT_TRUE(f.NextArray(longs));
    EXPECT_EQ(std::vector<std::int64_t>(longs.begin(), longs.end()),
              (std::vector<std::int64_t>{-1, 5000000000LL}));
    ASSERT_TRUE(f.NextArray(doubles));

    EXPECT_EQ(std::vector<double>(doubles.begin(), doubles.end()),
              (std::vector<double>{0.5, -1e300, 3.25}));
    // The empty array reads back as success with no elements.
    ASSERT_TRUE(f.NextArray(doubles));
    EXPECT_TRUE(doubles.empty());
    f.EndField();
}

} // namespace

TEST(KMoxFileWrite, EveryValueKindReadsBackInBothEncodings)
{
    ScratchDir dir;
    for (const bool binary : {true, false})
    {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        const std::string path = WriteComplete(dir, binary, WriteEveryKind);
        KMoxFile file;
        ASSERT_TRUE(OpenForReading(file, path)) << file.LastErrorText();
        EXPECT_EQ(file.IsBinary(), binary);
        EXPECT_EQ(file.FileVersion(), 7100);
        ExpectEveryKind(file, binary);
    }
}

TEST(KMoxFileWrite, EveryArrayKindWithTuplesAndStrideReadsBack)
{
    ScratchDir dir;
    struct Point
    {
        float x, y, z, pad;
    };
    // Point is 16 bytes with its padding.
    const Point points[] = {{1, 2, 3, -1}, {4, 5, 6, -1}};
    const bool flags[] = {true, false, true};
    const std::uint8_t bytes[] = {0, 200, 255};
    const std::int16_t shorts[] = {-32768, 0, 32767};
    const std::uint32_t uints[] = {0, 4294967295u};
    std::vector<double> big(3000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = std::sin(static_cast<double>(i));
    for (const bool binary : {true, false})
    {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        const std::string path =
            WriteComplete(dir, binary,
                          [&](KMoxFile& f)
                          {
                              f.SetCompressArrays(true);
                              f.BeginFieldWrite("A");
                              // Two tuples of 3 floats with a 16-byte stride take x, y and z of
                              // each point and skip pad, giving 6 floats.
                              f.WriteArray(2, &points[0].x, 3, sizeof(Point));
                              f.WriteArray(3, flags);
                              f.WriteArray(3, bytes);
                              f.WriteArray(3, shorts);
                              f.WriteArray(2, uints);
                              // 3000 doubles with compression on are over the 1024 minimum, so in
                              // binary this array is compressed and must still read back exactly.
                              f.WriteArray(static_cast<int>(big.size()), big.data());
                              f.EndFieldWrite();
                          });
        KMoxFile file;
        ASSERT_TRUE(OpenForReading(file, path)) << file.LastErrorText();
        ASSERT_TRUE(file.BeginField("A"));
        std::span<const float> f;
        std::span<const bool> b;
        std::span<const std::uint8_t> c;
        std::span<const std::int16_t> h;
        std::span<const std::uint32_t> u;
        std::span<const double> d;
        if (binary)
        {
            // The first value of "A" is the float array.
            EXPECT_EQ(file.ValueType(), 'f');
        }
        ASSERT_TRUE(file.NextArray(f));
        // The tuples read back flattened, as 6 plain floats.
        EXPECT_EQ(std::vector<float>(f.begin(), f.end()), (std::vector<float>{1, 2, 3, 4, 5, 6}));
        ASSERT_TRUE(file.NextArray(b));
        EXPECT_EQ(std::vector<bool>(b.begin(), b.end()), (std::vector<bool>{true, false, true}));
        ASSERT_TRUE(file.NextArray(c));
        EXPECT_EQ(std::vector<std::uint8_t>(c.begin(), c.end()),
                  (std::vector<std::uint8_t>{0, 200, 255}));
        ASSERT_TRUE(file.NextArray(h));
        EXPECT_EQ(std::vector<std::int16_t>(h.begin(), h.end()),
                  (std::vector<std::int16_t>{-32768, 0, 32767}));
        ASSERT_TRUE(file.NextArray(u));
        EXPECT_EQ(std::vector<std::uint32_t>(u.begin(), u.end()),
                  (std::vector<std::uint32_t>{0, 4294967295u}));
        ASSERT_TRUE(file.NextArray(d));
        ASSERT_EQ(d.size(), big.size());
        for (std::size_t i = 0; i < big.size(); ++i)
        {
            // ASCII keeps 15 significant digits.
            if (binary)
            {
                ASSERT_EQ(d[i], big[i]) << i;
            }
            else
            {
                // Sine values lie in [-1, 1], so 15 significant digits keep each within 1e-14.
                ASSERT_NEAR(d[i], big[i], 1e-14) << i;
            }
        }
    }
}

TEST(KMoxFileWrite, AsciiNamesAndStringsSurviveQuotingAndEntities)
{
    ScratchDir dir;
    // The texts carry quotes, a line break, a lone CR, a semicolon, braces, commas, a colon, an at
    // sign and the empty string. ASCII must write each of these so that it reads back unchanged.
    const std::vector<std::string> texts = {"say \"hi\"", "two\nlines\r", "semi;colon {x}", "",
                                            "a,b:c@d"};
    // Names with a blank, a colon or a semicolon must come back exactly as written.
    const std::vector<std::string> names = {"with blank", "with:colon", "semi;", "plain"};
    // Each special character is also written on its own as a char value.
    const std::string chars = ",:@ \"\n{}*;&x";
    const std::string path = WriteComplete(dir, false,
                                           [&](KMoxFile& f)
                                           {
                                               for (const auto& name : names)
                                               {
                                                   f.BeginFieldWrite(name);
                                                   for (const auto& text : texts)
                                                       f.WriteString(text);
                                                   f.EndFieldWrite();
                                               }
                                               f.BeginFieldWrite("Chars");
                                               for (const char c : chars)
                                                   f.WriteChar(c);
                                               f.EndFieldWrite();
                                           });
    KMoxFile file;
    ASSERT_TRUE(OpenForReading(file, path)) << file.LastErrorText();
    for (const auto& name : names)
    {
        ASSERT_TRUE(file.BeginField(name)) << name;
        ASSERT_EQ(file.ValueCount(), static_cast<int>(texts.size())) << name;
        for (const auto& text : texts)
            EXPECT_EQ(file.NextString(), text) << name;
        file.EndField();
    }
    ASSERT_TRUE(file.BeginField("Chars"));
    ASSERT_EQ(file.ValueCount(), static_cast<int>(chars.size()));
    for (const char c : chars)
        EXPECT_EQ(file.NextChar(), c) << "char " << static_cast<int>(c);
}

TEST(KMoxFileWrite, AsciiLayoutOfASmallFile)
{
    ScratchDir dir;
    const std::string path = dir.File("small.mox");
    KMoxFile file;
    // Version 6100 in ASCII: four comment lines and a blank line come before the records.
    ASSERT_TRUE(file.Create(KString(path), nullptr, 6100, false));
    file.BeginFieldWrite("Name");
    file.WriteInt(1);
    file.WriteDouble(2.5);
    file.WriteString("text");
    file.WriteString("more");
    file.WriteFloat(0.5f);
    file.EndFieldWrite();
    file.WriteComment(" note");
    file.BeginFieldWrite("Name");
    file.WriteString("x");
    file.BeginBlockWrite();
    file.WriteIntField("Child", 7);
    file.EndBlockWrite();
    file.EndFieldWrite();
    file.Close();
    EXPECT_EQ(file.LastError(), KMoxFileError::None);
    // Text mode writes CR LF line ends on Windows.
    std::string text = ReadFileText(path);
    std::erase(text, '\r');
    // Ints print bare, the double as 2.5, strings quoted after a blank, and the float with six
    // decimals. A comment becomes a semicolon line, and a block opens after the values with its
    // fields indented four spaces.
    EXPECT_EQ(text, "; MOX 6.1.0 project file\n"
                    "; Written by MOX SDK/MOX Plugins version 2012.0\n"
                    "; Scene file in text form\n"
                    "; ----------------------------------------------------\n"
                    "\n"
                    "Name: 1,2.5, \"text\", \"more\",0.500000\n"
                    "; note\n"
                    "Name: \"x\" {\n"
                    "    Child: 7\n"
                    "}\n");
}

TEST(KMoxFileWrite, AsciiLinesWrapAtTheLineWidth)
{
    ScratchDir dir;
    const struct
    {
        int version;
        std::size_t width;
    } cases[] = {{6100, 120}, {7100, 256}};
    for (const auto& c : cases)
    {
        const std::string path = dir.File("wrap.mox");
        KMoxFile file;
        ASSERT_TRUE(file.Create(KString(path), nullptr, c.version, false));
        file.BeginFieldWrite("Outer");
        file.BeginBlockWrite();
        file.BeginFieldWrite("Values");
        // 400 values of 6 digits plus commas come to about 2800 characters, far wider than either
        // line width, so the line must wrap.
        for (int i = 0; i < 400; ++i)
            file.WriteInt(100000 + i);
        file.EndFieldWrite();
        file.EndBlockWrite();
        file.EndFieldWrite();
        file.Close();
        const std::string text = ReadFileText(path);
        std::size_t lines = 0, longest = 0;
        for (std::size_t at = 0, next; at < text.size(); at = next + 1)
        {
            next = text.find('\n', at);
            const std::string line = text.substr(at, next - at);
            longest = std::max(longest, line.size());
            // A continued line starts at L*L+4 = 5 blanks and goes on with a comma.
            if (line.starts_with("     ,"))
                ++lines;
        }
        EXPECT_GT(lines, 0u) << c.version;
        // The counter restarts at L*L+4 whatever the indentation and name took, so a line
        // may run a little past the width.
        EXPECT_LE(longest, c.width + 16) << c.version;
        EXPECT_GT(longest, c.width - 8) << c.version;
        KMoxFile reader;
        ASSERT_TRUE(OpenForReading(reader, path));
        ASSERT_TRUE(reader.BeginField("Outer") && reader.EnterBlock());
        ASSERT_TRUE(reader.BeginField("Values"));
        // The wrapped lines still read back as one field of 400 values.
        EXPECT_EQ(reader.ValueCount(), 400);
    }
}

TEST(KMoxFileWrite, RawDataLimits)
{
    ScratchDir dir;
    // ASCII caps raw data by version: 762 bytes for 6.x and 2688 for 7.x, while binary takes more,
    // up to 2^31 - 1. The 2700 bytes here cover every accepted case.
    const std::vector<std::uint8_t> data(2700, 0xAB);
    const struct
    {
        const char* name;
        bool binary;
        int version;
        std::int64_t length;
        bool accepted;
    } cases[] = {
        {"ascii 6.x at the limit", false, 6100, 762, true},
        {"ascii 6.x one over", false, 6100, 763, false},
        {"ascii 7.x at the limit", false, 7100, 2688, true},
        {"ascii 7.x one over", false, 7100, 2689, false},
        {"binary beyond the ascii limits", true, 6100, 2700, true},
        {"binary over 2^31-1", true, 7100, 2147483648LL, false},
    };
    for (const auto& c : cases)
    {
        KMoxFile file;
        ASSERT_TRUE(file.Create(KString(dir.File("raw.mox")), nullptr, c.version, c.binary))
            << c.name;
        file.BeginFieldWrite("R");
        // The length is checked before any byte is read, which is why the 2^31 case can pass a
        // 2700-byte buffer.
        EXPECT_EQ(file.WriteRaw(data.data(), c.length), c.accepted) << c.name;
        if (!c.accepted)
        {
            EXPECT_EQ(file.LastError(), KMoxFileError::InvalidData) << c.name;
            EXPECT_EQ(file.LastErrorText(), "Raw data size too large for current file mode")
                << c.name;
        }
    }
}

TEST(KMoxFileWrite, WriteArrayChecksRunInOrder)
{
    ScratchDir dir;
    const double values[] = {1, 2};
    const struct
    {
        const char* name;
        int version;
        bool openField;
        int count;
        const double* data;
        int tupleSize;
        const char* message;
    } cases[] = {
        {"no field comes before a negative count", 7100, false, -1, values, 1,
         "Write field error : Field not opened"},
        {"negative count comes before missing data", 7100, true, -1, nullptr, 1,
         "Write Array Count : negative count"},
        {"missing data comes before the version", 6100, true, 2, nullptr, 1,
         "Write Field Error : NULL pointer received"},
        {"arrays need 7.0, before the tuple size", 6100, true, 2, values, 0,
         "Write field error : Arrays are not supported in MOX files versions prior to 7.0"},
        {"tuple size comes before the element limit", 7100, true, 0x40000001, values, 0,
         "Write Array Error : Size must be at least one."},
        {"element limit", 7100, true, 0x20000001, values, 2,
         "Write Array Error : Attempt to write too many entries in the array."},
    };
    // Each case puts one check ahead of the next: no open field, negative count, null data,
    // version below 7.0, tuple size 0, and finally too many elements. Each is tried in binary and
    // in ASCII and must give the same message.
    for (const auto& c : cases)
    {
        for (const bool binary : {true, false})
        {
            KMoxFile file;
            ASSERT_TRUE(file.Create(KString(dir.File("arrays.mox")), nullptr, c.version, binary));
            if (c.openField)
                file.BeginFieldWrite("A");
            EXPECT_FALSE(file.WriteArray(c.count, c.data, c.tupleSize)) << c.name;
            EXPECT_EQ(file.LastError(), KMoxFileError::InvalidData) << c.name;
            EXPECT_EQ(file.LastErrorText(), c.message) << c.name;
            // An error is pending: nothing further is written or stored.
            EXPECT_FALSE(file.WriteArray(2, values)) << c.name;
            EXPECT_EQ(file.LastErrorText(), c.message) << c.name;
        }
    }
}

TEST(KMoxFileWrite, EmptyArrayWithoutDataIsWritten)
{
    ScratchDir dir;
    const auto bytes =
        BareBinary(dir,
                   [](KMoxFile& f)
                   {
                       f.BeginFieldWrite("A");
                       EXPECT_TRUE(f.WriteArray(0, static_cast<const std::int32_t*>(nullptr)));
                       f.EndFieldWrite();
                   });
    // An empty int array writes type 'i' with count, encoding and length all 0, and no data.
    const std::size_t code = kFirstRecord + 14;
    EXPECT_EQ(bytes[code], 'i');
    EXPECT_EQ(U32At(bytes, code + 1), 0u);
    EXPECT_EQ(U32At(bytes, code + 5), 0u);
    EXPECT_EQ(U32At(bytes, code + 9), 0u);
}

TEST(KMoxFileWrite, StructureMisuseIsStoredAndStopsLaterWrites)
{
    ScratchDir dir;
    const struct
    {
        const char* name;
        std::function<void(KMoxFile&)> misuse;
        const char* message;
    } cases[] = {
        {"value without field", [](KMoxFile& f) { f.WriteInt(1); },
         "Write field error : Field not opened"},
        {"block without field", [](KMoxFile& f) { f.BeginBlockWrite(); },
         "Write field error : Field not opened"},
        {"field inside an open field",
         [](KMoxFile& f)
         {
             f.BeginFieldWrite("A");
             f.BeginFieldWrite("B");
         },
         "Begin Field error last field not closed"},
        {"null string",
         [](KMoxFile& f)
         {
             f.BeginFieldWrite("A");
             f.WriteString(static_cast<const char*>(nullptr));
         },
         "Write field error : NULL value"},
    };
    for (const auto& c : cases)
    {
        for (const bool binary : {true, false})
        {
            KMoxFile file;
            ASSERT_TRUE(file.Create(KString(dir.File("misuse.mox")), nullptr, 7100, binary));
            // Each misuse stores InvalidData. After it, BeginFieldWrite and WriteInt refuse, and
            // even Close leaves the first message in place.
            c.misuse(file);
            EXPECT_EQ(file.LastError(), KMoxFileError::InvalidData) << c.name;
            EXPECT_EQ(file.LastErrorText(), c.message) << c.name;
            EXPECT_FALSE(file.BeginFieldWrite("Later")) << c.name;
            EXPECT_FALSE(file.WriteInt(2)) << c.name;
            EXPECT_EQ(file.LastErrorText(), c.message) << c.name;
            file.Close();
            EXPECT_EQ(file.LastErrorText(), c.message) << c.name;
        }
    }
}

TEST(KMoxFileWrite, CreateNamesTheFileAndReportsWhatFails)
{
    ScratchDir dir;
    const struct
    {
        const char* given;
        const char* written;
    } names[] = {{"scene", "scene.mox"},
                 {"scene.MOX", "scene.MOX"},
                 {"scene.Tmp", "scene.Tmp"},
                 {"scene.bin", "scene.bin.mox"}};
    // Without an extension Create adds .mox; .MOX and .Tmp are kept as given; .bin is not kept and
    // gets .mox appended.
    for (const auto& n : names)
    {
        KMoxFile file;
        ASSERT_TRUE(file.Create(KString(dir.File(n.given)), nullptr, 7100, true)) << n.given;
        EXPECT_EQ(file.FullPath(), dir.File(n.written));
        file.Close();
        EXPECT_TRUE(std::filesystem::exists(dir.File(n.written))) << n.given;
    }
    KMoxFile file;
    const std::string missing = dir.File("no-such-folder/scene.mox");
    // A missing folder makes Create fail, and the message carries the full path.
    EXPECT_FALSE(file.Create(KString(missing), nullptr, 7100, true));
    EXPECT_EQ(file.LastError(), KMoxFileError::FileNotCreated);
    EXPECT_EQ(file.LastErrorText(), "Unable to create file " + missing);
    EXPECT_FALSE(file.Create(KString(dir.File("secret.mox")), nullptr, 7100, true, true));
    EXPECT_EQ(file.LastError(), KMoxFileError::FileNotCreated);
}

TEST(KMoxFileWrite, HeaderExtensionReadsBackWithCameraTimeAndWriterFlag)
{
    ScratchDir dir;
    const Writer native(true), plugin(false);
    const struct
    {
        const char* name;
        const KMoxWriterIdentity* writer;
        // Only the plug-in writer, which says it is not native, makes customWriter true on
        // reading; a native writer and no writer both leave it false.
        bool custom;
    } cases[] = {{"native writer", &native, false},
                 {"plug-in writer", &plugin, true},
                 {"no writer", nullptr, false}};
    for (const auto& c : cases)
    {
        for (const bool binary : {true, false})
        {
            const std::string path = dir.File("header.mox");
            KMoxHeaderInfo written;
            written.fileVersionToWrite = 7200;
            written.cameraResolution.valid = 1;
            written.cameraResolution.cameraName = "Producer Perspective";
            written.cameraResolution.resolutionMode = "Custom";
            written.cameraResolution.width = 1920;
            written.cameraResolution.height = 1080;
            KMoxFile out;
            ASSERT_TRUE(out.CreateWithHeader(KString(path), c.writer, binary, false, &written));
            // The creation time exists from CreateWithHeader on, so it can be taken before Close
            // and compared after reading back.
            const KMoxTimeStamp stamp = out.CreationTimeStamp();
            out.Close();
            KMoxHeaderInfo read;
            KMoxFile in;
            ASSERT_TRUE(OpenForReading(in, path, &read)) << in.LastErrorText();
            EXPECT_EQ(in.FileVersion(), 7200);
            EXPECT_EQ(read.customWriter, c.custom) << c.name;
            EXPECT_EQ(read.creator, "MOX SDK/MOX Plugins version 2012.0");
            EXPECT_EQ(read.cameraResolution.valid, 1);
            EXPECT_EQ(read.cameraResolution.cameraName, "Producer Perspective");
            EXPECT_EQ(read.cameraResolution.width, 1920);
            ASSERT_EQ(read.timeStampValid, 1);
            EXPECT_EQ(read.creationTime, stamp);
            if (binary)
            {
                // In binary, section 0 also carries Creator and CreationTime as fields, and this
                // creator text is longer than the one in the header record.
                EXPECT_EQ(in.CreationTimeStamp(), stamp);
                EXPECT_EQ(in.ReadStringField("Creator"),
                          "MOX SDK/MOX Plugins version 2012.0 build=20100929");
                EXPECT_EQ(in.ReadStringField("CreationTime"),
                          footercode::FormatCreationTime(stamp));
            }
        }
    }
}

TEST(KMoxFileWrite, FooterCodeBindsTheCreationTime)
{
    ScratchDir dir;
    const std::string path =
        WriteComplete(dir, true, [](KMoxFile& f) { f.WriteIntField("Payload", 1); });
    {
        KMoxFile file;
        ASSERT_TRUE(OpenForReading(file, path)) << file.LastErrorText();
        EXPECT_EQ(file.SectionCount(), 1);
    }
    // Change one digit of the year in "CreationTime": the footer no longer matches.
    auto bytes = ReadFileBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    // Field records store a name-length byte before the name: 12 for "CreationTime", followed by
    // the string type 'S'.
    const std::size_t field = text.find("\x0c"
                                        "CreationTimeS");
    ASSERT_NE(field, std::string::npos);
    // Skipping the length byte, the 12-byte name, and 'S' with its 4-byte length reaches the first
    // character of the value. '2' turns into '3' and anything else into '2', so the byte always
    // changes.
    const std::size_t value = field + 1 + 12 + 5;
    bytes[value] = bytes[value] == '2' ? '3' : '2';
    const std::string edited = dir.File("edited.mox");
    moxtest::WriteFileBytes(edited, bytes);
    KMoxFile file;
    file.SetArraysEnabled(true);
    EXPECT_FALSE(file.OpenRead(KString(edited)));
    // The edited time no longer matches the footer code, so the open is refused as corrupted.
    EXPECT_EQ(file.LastError(), KMoxFileError::Corrupted);
}

TEST(KMoxFileWrite, SectionFooterLayout)
{
    ScratchDir dir;
    const std::string path = WriteComplete(dir, true, [](KMoxFile&) {});
    const auto bytes = ReadFileBytes(path);
    // The file length comes out as a multiple of 16.
    ASSERT_EQ(bytes.size() % 16, 0u);
    // The footer takes the last 144 bytes: a 0 word, the version 7100, 120 zero bytes, and the
    // signature from byte 128 on.
    const std::size_t block = bytes.size() - 144;
    EXPECT_EQ(U32At(bytes, block), 0u);
    EXPECT_EQ(U32At(bytes, block + 4), 7100u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + block + 8, bytes.begin() + block + 128),
              std::vector<std::uint8_t>(120, 0));
    EXPECT_TRUE(std::equal(footercode::kSignature.begin(), footercode::kSignature.end(),
                           bytes.begin() + block + 128));
}

TEST(KMoxFileWrite, FailedCompressorIsReported)
{
    ScratchDir dir;
    std::vector<float> values(2048, 1.0f);
    KMoxFile file;
    ASSERT_TRUE(file.Create(KString(dir.File("level.mox")), nullptr, 7100, true));
    file.SetCompressArrays(true);
    // 2048 elements are above the 1024 minimum, so the compressor is used, and with level 42 its
    // set-up fails, which is reported as NoSpaceLeft.
    file.SetCompressLevel(42);
    file.BeginFieldWrite("A");
    EXPECT_FALSE(file.WriteArray(static_cast<int>(values.size()), values.data()));
    EXPECT_EQ(file.LastError(), KMoxFileError::NoSpaceLeft);
    EXPECT_EQ(file.LastErrorText(), "Unable to initialize array compressor");
    file.SetCompressLevel(3);
}

TEST(KMoxFileWrite, CommitTemporaryFile)
{
    ScratchDir dir;
    const std::string target = dir.File("scene.mox");
    const std::string temporary = dir.File("scene.tmp");
    const auto put = [](const std::string& path, const char* text)
    { moxtest::WriteFileBytes(path, std::vector<std::uint8_t>(text, text + std::strlen(text))); };

    put(temporary, "new");
    // Given a path without an extension, the target becomes scene.mox and the temporary scene.tmp,
    // and the temporary replaces the target.
    EXPECT_TRUE(KMoxFile::CommitTemporaryFile(KString(dir.File("scene"))));
    EXPECT_EQ(ReadFileText(target), "new");

    put(temporary, "newer");
    std::filesystem::create_directories(dir.Path() / "scene.mxd" / "inner");
    put(dir.File("scene.mxd/inner/file"), "x");
    // A second commit replaces the existing target, removes the temporary, and deletes the
    // scene.mxd folder along with its contents.
    EXPECT_TRUE(KMoxFile::CommitTemporaryFile(KString(target)));
    EXPECT_EQ(ReadFileText(target), "newer");
    EXPECT_FALSE(std::filesystem::exists(temporary));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "scene.mxd"));

    // No temporary file: the target stays, and the message names both files.
    KString error;
    // With no temporary file the commit fails and leaves the target untouched.
    EXPECT_FALSE(KMoxFile::CommitTemporaryFile(KString(target), &error));
    EXPECT_EQ(ReadFileText(target), "newer");
    std::filesystem::remove(target);
    EXPECT_FALSE(KMoxFile::CommitTemporaryFile(KString(target), &error));
    // The message ends by naming the temporary as the current saved file.
    EXPECT_EQ(error, "Failed at renaming the new saved " + temporary + " file to " + target +
                         "   Current saved file will be named " + temporary);
}
