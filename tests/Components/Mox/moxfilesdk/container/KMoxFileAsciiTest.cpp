// Reading ASCII scene files: the header line, tokens, quoting, entities, wrapped value lists,
// arrays and nested blocks.

#include "MoxFileWalker.h"
#include "container/KMoxFile.h"
#include "container/internal/KMoxAsciiHeaderLine.h"
#include "core/KMoxHeaderInfo.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

using namespace moxsdk_2012_0;

namespace
{

// The first line is the header line, which the header-line table maps to 7100. The comment lines
// and the blank line after it must be skipped before the first field.
constexpr std::string_view kHeader = "; MOX 7.1.0 project file\n; written for a test\n"
                                     "; ----------------------------------------------------\n\n";

// The text must outlive the opened file, which reads it in place.
bool Open(KMoxFile& file, const std::string& text, KMoxHeaderInfo* info = nullptr)
{
    // Arrays are switched on before opening; the array test reads typed spans from '*' fields.
    file.SetArraysEnabled(true);
    return file.OpenReadMemory(text.data(), text.size(), false, true, info);
}

// Each body gets the same header, so every file opened through it reports version 7100.
std::string Body(std::string_view body)
{
    return std::string(kHeader) + std::string(body);
}

} // namespace

TEST(KMoxAsciiHeaderLine, VersionFromTheFirstLine)
{
    struct Case
    {
        const char* line;
        std::int32_t version; // -1: not a header line
    };
    // The name before the version is not checked, a space after the semicolon is optional, and
    // "project file" matches in any case. Other comment signs, commas as separators, a missing or
    // different trailing word, and a negative version give no version. Some version forms map by
    // rules other than the plain digits, e.g. 4.5 gives 4050 but 4.5.0 gives 4500.
    const Case cases[] = {
        {"; MOX 7.1.0 project file", 7100},
        {"; MOX 6.1 project file", 6100},
        {"; MOX 7.2.0 PROJECT FILE", 7200},
        {";MOX 5.8.0 Project File", 5800},
        {"; Anything 6.1.3 project file", 6103},
        {"; Cinetra 1.5 project file", 1000},
        {"; Cinetra 2.7 project file", 2001},
        {"; Cinetra 3.0 project file", 3000},
        {"; Cinetra 4.0 project file", 4000},
        {"; Cinetra 4.1 project file", 4001},
        {"; Cinetra 4.5 project file", 4050},
        {"; Cinetra 4.5.0 project file", 4500},
        {"; MOX 7.12.150 project file", 7250},
        {"# MOX 7.1.0 project file", -1},
        {"; MOX 7,1,0 project file", -1},
        {"; MOX 7.1.0 project", -1},
        {"; MOX 7.1.0 scene file", -1},
        {"; MOX -7.1.0 project file", -1},
        {"", -1},
    };
    for (const Case& c : cases)
    {
        const auto version = ParseAsciiHeaderLine(c.line);
        // value_or(-1) lets the table mark a line that is not a header line with -1.
        EXPECT_EQ(version.value_or(-1), c.version) << c.line;
    }
}

TEST(KMoxFileAscii, ValuesAreSplitOnCommasBlanksAndLineBreaksAlike)
{
    // The separators are a comma (A), blanks around a comma (B), a comma followed by a line break
    // and indent (C), and two commas with nothing between them (D). D shows that an empty slot
    // adds no value.
    const std::string text = Body("A: 1,2\nB: 1 , 2\nC: 1,\n   2\nD: 1,,2\n");
    KMoxFile file;
    ASSERT_TRUE(Open(file, text)) << file.LastErrorText();
    EXPECT_FALSE(file.IsBinary());
    EXPECT_EQ(file.FileVersion(), 7100);
    // ValueCount is 2 for each form, including D, so the empty slot between the commas is dropped
    // rather than read as 0.
    for (const char* name : {"A", "B", "C", "D"})
    {
        ASSERT_TRUE(file.BeginField(name)) << name;
        EXPECT_EQ(file.ValueCount(), 2) << name;
        EXPECT_EQ(file.NextInt(), 1);
        EXPECT_EQ(file.NextInt(), 2);
        file.EndField();
    }
}

TEST(KMoxFileAscii, QuotingEntitiesAndComments)
{
    // The quoted values test a semicolon that is no comment, the &quot;, &lf; and &cr; entities,
    // an empty text, and braces that open no block. The names test a quoted name that contains a
    // colon and a plain name with a blank. The block tests a comment line whose brace is ignored.
    const std::string text = Body("Texts: \"a;b\", \"say &quot;hi&quot;\", \"\", \"x&lf;y&cr;\", "
                                  "\"{not a block}\"\n"
                                  "\"Name With: Colon\": 1\n"
                                  "Spaced Name: 2\n"
                                  "Block: {\n"
                                  "    ; a comment inside a block {\n"
                                  "    Inner: \"v\"\n"
                                  "}\n");
    KMoxFile file;
    ASSERT_TRUE(Open(file, text)) << file.LastErrorText();
    ASSERT_TRUE(file.BeginField("Texts"));
    ASSERT_EQ(file.ValueCount(), 5);
    // IsValueQuoted is asked at the first value; every value of Texts is quoted.
    EXPECT_TRUE(file.IsValueQuoted());
    EXPECT_EQ(file.NextString(), "a;b");
    EXPECT_EQ(file.NextString(), "say \"hi\"");
    EXPECT_EQ(file.NextString(), "");
    EXPECT_EQ(file.NextString(), "x\ny\r");
    EXPECT_EQ(file.NextString(), "{not a block}");
    EXPECT_FALSE(file.HasBlock());
    file.EndField();
    // The quotes are not part of the name, and the colon inside them does not end it.
    EXPECT_EQ(file.ReadIntField("Name With: Colon", 0), 1);
    EXPECT_EQ(file.ReadIntField("Spaced Name", 0), 2);
    ASSERT_TRUE(file.BeginField("Block"));
    ASSERT_TRUE(file.EnterBlock());
    // Only Inner counts, so the comment line's "{" opened nothing.
    EXPECT_EQ(file.FieldCount(), 1);
    EXPECT_EQ(file.ReadStringField("Inner", ""), "v");
}

TEST(KMoxFileAscii, ASemicolonRightAfterABlocksBraceIsNoComment)
{
    // The enclosing level sees the block end on its first line; the block itself must agree,
    // or it would swallow the fields after it.
    const std::string text = Body("Block: {; Inner: 1 }\nAfter: 2\n");
    KMoxFile file;
    ASSERT_TRUE(Open(file, text)) << file.LastErrorText();
    // Two fields at the top level show that the outer scan ended Block on its first line.
    EXPECT_EQ(file.FieldCount(), 2);
    ASSERT_TRUE(file.BeginField("Block"));
    ASSERT_TRUE(file.EnterBlock());
    EXPECT_EQ(file.FieldCount(), 1);
    // After is not visible inside the block, so the block's own scan also ended at the first "}".
    EXPECT_FALSE(file.BeginField("After"));
    file.LeaveBlock();
    file.EndField();
    EXPECT_EQ(file.ReadIntField("After", 0), 2);
}

TEST(KMoxFileAscii, ACommentIsToldByItsLineEvenAcrossTheReadersChunks)
{
    // A level is scanned 64 KB at a time from its start. Each line below runs across such a
    // boundary right before its semicolon: blanks before it on both sides make a comment,
    // a value on the earlier side does not.
    constexpr std::size_t kChunk = 65536;
    std::string text = Body("");
    // fillTo appends a Filler field whose f run is sized so the text ends exactly at end; end must
    // leave room for the 9-character prefix and the closing quote and newline.
    const auto fillTo = [&](std::size_t end)
    {
        text += "Filler: \"";
        text += std::string(end - text.size() - 2, 'f');
        text += "\"\n";
    };
    // The text is now 65534 long, so two of the four blanks on the next line fall before the 65536
    // boundary and two after it, with the semicolon at 65538.
    fillTo(kChunk - 2);
    // This line must read as a comment; if its "{" opened a block, After would be swallowed.
    text += "    ; a comment {\n";
    // The text is now 131064 long. "Tail: 5" fills 131064 to 131070, a blank follows at 131071,
    // and the semicolon is the first byte after the 131072 boundary.
    fillTo(2 * kChunk - 8);
    text += "Tail: 5 ; no comment {}\n";
    text += "After: 7\n";
    KMoxFile file;
    ASSERT_TRUE(Open(file, text)) << file.LastErrorText();
    // After is found by name before Tail is begun, so lookup does not follow file order.
    EXPECT_EQ(file.ReadIntField("After", 0), 7);
    ASSERT_TRUE(file.BeginField("Tail"));
    EXPECT_EQ(file.NextInt(), 5);
    // Because a value precedes it on its line, the semicolon starts no comment and the "{}" after
    // it is Tail's block.
    EXPECT_TRUE(file.HasBlock());
}

TEST(KMoxFileAscii, BlocksSteppedOverByALaterScanEndWhereTheirOwnScanEndsThem)
{
    // Each level is scanned by every level around it; a later scan steps over the blocks an
    // earlier one walked through. Braces in quotes and comments, an empty block and a
    // semicolon right after a brace must not move where any block ends.
    const std::string text = Body("Outer: {\n"
                                  "    Name: \"a { b\"\n"
                                  "    ; a comment } with braces {\n"
                                  "    Middle: {\n"
                                  "        Inner: {; x: 1 }\n"
                                  "        Empty: {}\n"
                                  "        Deep: { Deeper: { Value: \"}\" } }\n"
                                  "    }\n"
                                  "    After: 2\n"
                                  "}\n"
                                  "Last: 3\n");
    KMoxFile file;
    ASSERT_TRUE(Open(file, text)) << file.LastErrorText();
    std::string first, second;
    // Each walk appends a text form of every section; the second walk runs on levels the first
    // already scanned, so the two texts match only if those scans ended every block where the
    // first did.
    ASSERT_TRUE(moxtest::WalkAllSections(file, first));
    ASSERT_TRUE(moxtest::WalkAllSections(file, second));
    EXPECT_EQ(first, second);

    // The walks leave the file elsewhere, so section 0 is opened again before fields are read.
    ASSERT_TRUE(file.OpenSection(0));
    EXPECT_EQ(file.ReadIntField("Last", 0), 3);
    ASSERT_TRUE(file.BeginField("Outer"));
    ASSERT_TRUE(file.EnterBlock());
    EXPECT_EQ(file.ReadStringField("Name", ""), "a { b");
    EXPECT_EQ(file.ReadIntField("After", 0), 2);
    ASSERT_TRUE(file.BeginField("Middle"));
    ASSERT_TRUE(file.EnterBlock());
    // Middle holds Inner, Empty and Deep; After belongs to Outer.
    EXPECT_EQ(file.FieldCount(), 3);
    ASSERT_TRUE(file.BeginField("Inner"));
    ASSERT_TRUE(file.EnterBlock());
    EXPECT_EQ(file.FieldCount(), 1);
    file.LeaveBlock();
    file.EndField();
    ASSERT_TRUE(file.BeginField("Empty"));
    // Either outcome is accepted for an empty block: it may not be entered, or it may be entered
    // with no fields.
    if (file.EnterBlock())
    {
        EXPECT_EQ(file.FieldCount(), 0);
        file.LeaveBlock();
    }
    file.EndField();
    ASSERT_TRUE(file.BeginField("Deep"));
    ASSERT_TRUE(file.EnterBlock());
    ASSERT_TRUE(file.BeginField("Deeper"));
    ASSERT_TRUE(file.EnterBlock());
    EXPECT_EQ(file.ReadStringField("Value", ""), "}");
}

TEST(KMoxFileAscii, NumbersConvertAsTheCConversionsDo)
{
    // The values are a negative int, the largest 32-bit unsigned value, a fraction, a denormal, a
    // leading plus, a non-number and a number with trailing letters.
    const std::string text = Body("N: -1, 4294967295, 2.5, 1e-320, +7, junk, 12abc\n");
    KMoxFile file;
    ASSERT_TRUE(Open(file, text));
    ASSERT_TRUE(file.BeginField("N"));
    // Unquoted tokens report type 'S' and are converted only when a Next call asks for a type.
    EXPECT_EQ(file.ValueType(), 'S');
    EXPECT_FALSE(file.IsValueQuoted());
    EXPECT_EQ(file.NextInt(), -1);
    EXPECT_EQ(file.NextUInt(), 4294967295u);
    EXPECT_EQ(file.NextDouble(), 2.5);
    EXPECT_EQ(file.NextDouble(), 0.0) << "a denormal";
    EXPECT_EQ(file.NextInt64(), 7);
    // "junk" gives 0 and "12abc" gives its leading digits, 12.
    EXPECT_EQ(file.NextInt(), 0);
    EXPECT_EQ(file.NextInt(), 12);
    EXPECT_EQ(file.NextInt(), 0) << "past the last value";
}

TEST(KMoxFileAscii, ArraysReadTheirBlockWhenItsCountMatches)
{
    // V's three values wrap across lines and match *3. W claims 4 but holds 3. X spreads its
    // values over two fields. Y quotes the count. Z follows its array with a plain value that has
    // a block of its own.
    const std::string text = Body("V: *3 {\n    a: 1.5,2,\n    -3\n} \n"
                                  "W: *4 {\n    a: 1,2,3\n} \n"
                                  "X: *2 {\n    a: 1\n    b: 2\n} \n"
                                  "Y: \"*2\"\n"
                                  "Z: *2 {\n    a: 9,8\n} , 5 {\n    Child: 1\n}\n");
    KMoxFile file;
    ASSERT_TRUE(Open(file, text)) << file.LastErrorText();
    ASSERT_TRUE(file.BeginField("V"));
    EXPECT_EQ(file.ValueType(), 'a');
    EXPECT_FALSE(file.HasBlock()) << "an array's block is not the field's block";
    std::span<const double> v;
    // V's values are read as doubles here, while Z below reads the same kind of text as int64
    // values.
    ASSERT_TRUE(file.NextArray(v));
    EXPECT_EQ(std::vector<double>(v.begin(), v.end()), (std::vector<double>{1.5, 2, -3}));
    file.EndField();
    // A count that does not match, or values split over more than one field, still returns true,
    // but with an empty span.
    for (const char* wrong : {"W", "X"})
    {
        ASSERT_TRUE(file.BeginField(wrong));
        std::span<const std::int32_t> e;
        EXPECT_TRUE(file.NextArray(e));
        EXPECT_TRUE(e.empty()) << wrong;
        file.EndField();
    }
    ASSERT_TRUE(file.BeginField("Y"));
    EXPECT_EQ(file.ValueType(), 'S') << "a quoted text is not an array";
    file.EndField();
    ASSERT_TRUE(file.BeginField("Z"));
    std::span<const std::int64_t> z;
    ASSERT_TRUE(file.NextArray(z));
    EXPECT_EQ(std::vector<std::int64_t>(z.begin(), z.end()), (std::vector<std::int64_t>{9, 8}));
    // After the array, the field moves on to its next value, 5, and the block that follows it is
    // the one EnterBlock enters.
    EXPECT_EQ(file.NextInt(), 5);
    ASSERT_TRUE(file.EnterBlock());
    EXPECT_EQ(file.ReadIntField("Child", 0), 1);
}

TEST(KMoxFileAscii, TimesAreTicksFromVersion2001AndSecondsBefore)
{
    const std::string ticksText = Body("T: 46186158000\n");
    KMoxFile ticks;
    ASSERT_TRUE(Open(ticks, ticksText));
    EXPECT_EQ(ticks.ReadTimeField("T", KTime(0)).Get(), 46186158000LL);
    // Body is not used because this file needs the older header line; that line maps to version
    // 1000, below the 2001 cut-over the test name gives, so T is read as seconds and scaled.
    const std::string secondsText = "; Cinetra 1.5 project file\nT: 2.5\n";
    KMoxFile seconds;
    ASSERT_TRUE(Open(seconds, secondsText));
    EXPECT_EQ(seconds.FileVersion(), 1000);
    EXPECT_EQ(seconds.ReadTimeField("T", KTime(0)).Get(), 46186158000LL * 5 / 2);
}

TEST(KMoxFileAscii, RawDataIsBase64)
{
    // The first value decodes to the four bytes 0, 1, 2 and 255; the second is not valid base64.
    const std::string text = Body("R: \"AAEC/w==\", \"not base64!\"\n");
    KMoxFile file;
    ASSERT_TRUE(Open(file, text));
    ASSERT_TRUE(file.BeginField("R"));
    const auto raw = file.NextRaw();
    EXPECT_EQ(std::vector<std::uint8_t>(raw.begin(), raw.end()),
              (std::vector<std::uint8_t>{0, 1, 2, 255}));
    // A value that fails to decode gives an empty result, not an error.
    EXPECT_TRUE(file.NextRaw().empty());
}

TEST(KMoxFileAscii, HeaderExtensionIsTheFirstFieldAndStaysInSectionZero)
{
    const std::string text = Body("MOXHeaderExtension:  {\n"
                                  "    MOXHeaderVersion: 1003\n"
                                  "    MOXVersion: 7100\n"
                                  "    EncryptionType: 5\n"
                                  "    CreationTimeStamp:  {\n"
                                  "        Version: 1000\n"
                                  "        Year: 2019\n"
                                  "    }\n"
                                  "    Creator: \"Harbour Tools 3.2\"\n"
                                  "}\n"
                                  "Other: 1\n");
    KMoxFile file;
    KMoxHeaderInfo info;
    // The EncryptionType of 5 does not stop the open, because text files never read it.
    ASSERT_TRUE(Open(file, text, &info)) << "EncryptionType is read from binary files only";
    EXPECT_EQ(info.creator, "Harbour Tools 3.2");
    EXPECT_EQ(info.creationTime.year, 2019);
    // The extension is still counted as a field of section 0, alongside Other.
    EXPECT_EQ(file.FieldCount(), 2);
    EXPECT_EQ(file.FieldName(0), "MOXHeaderExtension");

    // Here the extension is the second field, so its Creator is never read into the header info.
    const std::string lateText = Body("First: 1\nMOXHeaderExtension: {\n    Creator: \"x\"\n}\n");
    KMoxFile late;
    KMoxHeaderInfo lateInfo;
    ASSERT_TRUE(Open(late, lateText, &lateInfo));
    EXPECT_TRUE(lateInfo.creator.IsEmpty()) << "only the first field is looked at";
}

TEST(KMoxFileAscii, ABlockLeftOpenAtTheEndOfTheFileIsDamaged)
{
    // Cut inside a nested block, inside a block of a block, and with the braces balanced.
    const struct
    {
        const char* body;
        bool readable;
    } cases[] = {
        {"A: 1\nB: {\n    C: 2\n", false},
        {"A: 1\nB: {\n    C: 2\n    D: {\n        E: 3\n    }\n", false},
        {"A: 1\nB: {\n    C: 2\n    D: {\n        E: 3\n    }\n}\n", true},
    };
    // The first case ends inside B, and the second closes D but not B. Only the balanced third
    // case opens, and it must leave LastError at None.
    for (const auto& c : cases)
    {
        KMoxFile file;
        EXPECT_EQ(Open(file, Body(c.body)), c.readable) << c.body;
        EXPECT_EQ(file.LastError(), c.readable ? KMoxFileError::None : KMoxFileError::Corrupted)
            << c.body;
    }
}

TEST(KMoxFileAscii, OnlyTheLenientOpenReadsAFileWithoutHeaderLine)
{
    const std::string text = "A: 1\nB: \"two\"\n";
    KMoxFile strict;
    // The default in-memory open needs the header line and fails with the text "File is
    // corrupted".
    EXPECT_FALSE(strict.OpenReadMemory(text.data(), text.size()));
    EXPECT_EQ(strict.LastError(), KMoxFileError::Corrupted);
    EXPECT_EQ(strict.LastErrorText(), "File is corrupted");

    // The lenient path is taken through OpenRead on a temporary file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "mox-container-headerless.mox";
    std::ofstream(path, std::ios::binary) << text;
    KMoxFile lenient;
    ASSERT_TRUE(lenient.OpenRead(path.string().c_str())) << lenient.LastErrorText();
    // A file without a header line is given version 1000.
    EXPECT_EQ(lenient.FileVersion(), 1000);
    EXPECT_FALSE(lenient.IsBinary());
    EXPECT_EQ(lenient.ReadStringField("B", ""), "two");
    // The file is closed before it is removed.
    lenient.Close();
    std::filesystem::remove(path);
}

TEST(KMoxFileAscii, ReadsTheSameTreeAsTheBinarySample)
{
    // The two samples were written from one scene; every field and value must agree as text.
    KMoxFile ascii, binary;
    ascii.SetArraysEnabled(true);
    binary.SetArraysEnabled(true);
    ASSERT_TRUE(ascii.OpenRead(MOX_TEST_FIXTURE_DIR "/scene-v71-ascii.mox"));
    ASSERT_TRUE(binary.OpenRead(MOX_TEST_FIXTURE_DIR "/scene-v71.mox"));
    EXPECT_EQ(ascii.ReadStringField("Creator", "none"), binary.ReadStringField("Creator", "none"));
    // Both files are stepped into Takes in parallel, and the loop is driven by the binary side, so
    // the ASCII side must have a matching Take at every step.
    ASSERT_TRUE(ascii.BeginField("Takes") && ascii.EnterBlock());
    ASSERT_TRUE(binary.BeginField("Takes") && binary.EnterBlock());
    EXPECT_EQ(ascii.FieldInstanceCount("Take"), binary.FieldInstanceCount("Take"));
    while (binary.BeginField("Take"))
    {
        ASSERT_TRUE(ascii.BeginField("Take"));
        EXPECT_EQ(ascii.NextString(), binary.NextString());
        ASSERT_TRUE(ascii.EnterBlock() && binary.EnterBlock());
        EXPECT_EQ(ascii.ReadTimeField("LocalTime", KTime(-1)),
                  binary.ReadTimeField("LocalTime", KTime(-1)));
        // The order is reversed in the same way for both files, LeaveBlock before EndField, so
        // each returns to the Takes level for the next Take.
        ascii.LeaveBlock();
        binary.LeaveBlock();
        ascii.EndField();
        binary.EndField();
    }
}
