// Runs moxdump and moxconvert as a script would and checks what they print, their exit codes
// and the files they leave.

#include "container/KMoxFile.h"
#include "container/KMoxWriterIdentity.h"
#include "core/KMoxHeaderInfo.h"

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>


using namespace moxsdk_2012_0;
using namespace tooltest;
namespace fs = std::filesystem;

namespace
{

// Adds nothing to ToolTest; it only gives the tests below their own suite name, while File,
// FixtureCopy, Tool, Listing and ReadText come from the base.
class Tools : public ToolTest
{
};

// A writer identity that is not the native writer, so a file written with it should read back with
// header.customWriter set, even after moxconvert has rewritten it.
class Plugin final : public KMoxWriterIdentity
{
public:
    bool IsNativeWriter() const override { return false; }
};

// A binary 7.1 file with one field of every value kind and a nested block.
void WriteKinds(const std::string& path, const KMoxWriterIdentity* writer = nullptr,
                bool compress = false)
{
    // Version 7100 is what the JSON dump tests expect as "version":7100 in both the header and
    // section 0.
    KMoxHeaderInfo header;
    header.fileVersionToWrite = 7100;
    KMoxFile f;
    // Only ConvertBinaryToBinaryKeepsEveryValueAndKind passes compress as true, so its input holds
    // compressed arrays while the other tests' inputs do not.
    f.SetCompressArrays(compress);
    // ASSERT_TRUE in a void helper returns from the helper only, so the calling test keeps running
    // against a missing or partial file.
    ASSERT_TRUE(f.CreateWithHeader(KString(path), writer, true, false, &header));
    f.BeginFieldWrite("Scalars");
    f.WriteChar('x');
    f.WriteByte(-5);
    f.WriteShort(-300);
    f.WriteInt(-70000);
    f.WriteInt64(-5000000000LL);
    f.WriteFloat(0.1f);
    f.WriteDouble(30.48);
    // UTF-8 text with a quote and a newline; the JSON dump must escape these as café \"q\"\n.
    f.WriteString("caf\xc3\xa9 \"q\"\n");
    f.WriteString("bad\xff");
    f.EndFieldWrite();
    // These five bytes are expected in the dump as the base64 text AAEC+v8=.
    const std::uint8_t raw[] = {0, 1, 2, 250, 255};
    f.WriteRawField("Raw", raw, sizeof raw);
    f.BeginFieldWrite("Specials");
    // JSON has no literals for NaN or infinity, so the dump is expected to give them as the
    // strings "nan", "-inf" and "inf".
    f.WriteDouble(std::numeric_limits<double>::quiet_NaN());
    f.WriteDouble(-std::numeric_limits<double>::infinity());
    f.WriteFloat(std::numeric_limits<float>::infinity());
    f.EndFieldWrite();
    const bool flags[] = {true, false};
    const std::int8_t bytes[] = {-1, 2};
    const std::int16_t shorts[] = {-2, 3};
    const std::int32_t ints[] = {1, -2};
    const std::int64_t longs[] = {-1, 5000000000LL};
    const float floats[] = {0.1f, 2.5f};
    // Each element is i/8, so the dump starts [0,0.125,0.25,...]; 1500 elements make this array
    // much larger than the others.
    std::vector<double> doubles(1500);
    for (std::size_t i = 0; i < doubles.size(); ++i)
        doubles[i] = static_cast<double>(i) / 8.0;
    f.BeginFieldWrite("Arrays");
    f.WriteArray(2, flags);
    f.WriteArray(2, bytes);
    f.WriteArray(2, shorts);
    f.WriteArray(2, ints);
    f.WriteArray(2, longs);
    f.WriteArray(2, floats);
    // The block is opened inside the Arrays field, so Big shows up in the dump under "block" of
    // Arrays and not as a top-level field.
    f.BeginBlockWrite();
    f.BeginFieldWrite("Big");
    f.WriteArray(static_cast<int>(doubles.size()), doubles.data());
    f.EndFieldWrite();
    f.EndBlockWrite();
    f.EndFieldWrite();
    // Take is written twice with Other in between, to check that readers list both Take instances
    // together before Other.
    f.WriteStringField("Take", "first");
    f.WriteStringField("Other", "between");
    f.WriteStringField("Take", "second");
    // Write calls above are not checked one by one; any error they hit is expected to surface in
    // LastError after Close.
    f.Close();
    ASSERT_EQ(f.LastError(), KMoxFileError::None) << f.LastErrorText();
}

// The field tree of every section as text, without the identification fields; with kinds, or
// with numbers only (for encodings that do not keep kinds).
void Walk(KMoxFile& f, std::string& out, bool kinds, bool top)
{
    // Fields are visited by index, and each index can have several instances, so repeated names
    // such as Take come out next to each other.
    for (int i = 0; i < f.FieldCount(); ++i)
    {
        const std::string name = f.FieldName(i).Str();
        // Only the top level skips these fields, so a file and its converted copy can be compared;
        // nested calls pass top as false and keep every field.
        if (top && (name == "FileId" || name == "CreationTime" || name == "Creator" ||
                    name == "MOXHeaderExtension"))
            continue;
        for (int k = 0; k < f.FieldInstanceCountAt(i); ++k)
        {
            f.BeginFieldAt(i, k);
            out += name + ":";
            // The count only bounds the loop; each Next call consumes one value, and ValueType
            // reports the kind of the value that comes next.
            for (int v = f.ValueCount(); v > 0; --v)
            {
                const char code = f.ValueType();
                if (kinds)
                    out += std::string(" ") + code;
                // An unquoted ASCII value is not printed as a string here; it falls through to the
                // NextDouble branch and is printed as a number.
                if (code == 'S' && (f.IsBinary() || f.IsValueQuoted()))
                    out += " \"" + f.NextString().Str() + "\"";
                else if (code == 'R')
                    out += " raw" + std::to_string(f.NextRaw().size());
                else if (std::string_view("bchilfda").find(code) != std::string_view::npos)
                {
                    std::span<const double> e;
                    f.NextArray(e);
                    out += " [";
                    for (const double d : e)
                        out += std::to_string(d) + ",";
                    out += "]";
                }
                else if (f.IsBinary() &&
                         std::string_view("CZYIL").find(code) != std::string_view::npos)
                    out += " " + std::to_string(static_cast<double>(f.NextInt64()));
                else
                    out += " " + std::to_string(f.NextDouble());
            }
            // Entering the block recurses with top false, and LeaveBlock must come before EndField
            // so the instance opened by BeginFieldAt is the one closed.
            if (f.HasBlock() && f.EnterBlock())
            {
                out += " {\n";
                Walk(f, out, kinds, false);
                f.LeaveBlock();
                out += "}";
            }
            out += "\n";
            f.EndField();
        }
    }
}

// The first line is "binary\n" (7 chars) or "ascii\n" (6 chars), which is why the round-trip test
// compares substr(7) with substr(6); failures come back as text so EXPECT_EQ shows them.
std::string Tree(const std::string& path, bool kinds)
{
    KMoxFile f;
    f.SetArraysEnabled(true);
    if (!f.OpenRead(KString(path), false, false))
        return "unreadable: " + f.LastErrorText().Str();
    std::string out = f.IsBinary() ? "binary\n" : "ascii\n";
    // Each section is opened, walked and closed in order, and the first section that fails to open
    // ends the whole tree.
    for (int s = 0; s < f.SectionCount(); ++s)
    {
        if (!f.OpenSection(s))
            return "unreadable section";
        Walk(f, out, kinds, true);
        f.CloseSection();
    }
    return out;
}

} // namespace

// Both a damaged file and a missing file must give exit code 1 and one stderr line naming the
// path, with or without --json.
TEST_F(Tools, DumpReportsUnreadableFilesByName)
{
    const std::string damaged = FixtureCopy("damaged-truncated.mox");
    const std::string missing = File("missing.mox");
    const struct
    {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{damaged}, "moxdump: " + damaged + ": section 0: File is corrupted\n"},
        {{"--json", damaged}, "moxdump: " + damaged + ": section 0: File is corrupted\n"},
        {{missing}, "moxdump: " + missing + ": No such file or directory\n"},
    };
    for (const auto& c : cases)
    {
        const ToolRun run = Tool("moxdump", c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, c.err);
        // No partial dump reaches stdout when the file cannot be read.
        EXPECT_EQ(run.out.find("\"sections\""), std::string::npos);
    }
}

// In the expected output, scalars use C, Z, Y, I, L, F, D, S and R, and arrays use the lowercase
// b, c, h, i, l, f and d.
TEST_F(Tools, DumpJsonGivesEveryValueKindItsCode)
{
    const std::string path = File("kinds.mox");
    WriteKinds(path);
    const ToolRun run = Tool("moxdump", {"--json", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with(
        R"({"format":"binary","version":7100,"bigEndian":false,"headerExtension":[{"name":"MOXHeaderVersion","values":[["I",1003]]},)"))
        << run.out.substr(0, 200);
    // Pieces are searched for rather than matched as the whole output, and the FileId piece stops
    // before its raw value.
    const char* expected[] = {
        R"("sections":[{"version":7100,"fields":[{"name":"FileId","values":[["R",")",
        R"({"name":"Scalars","values":[["C","x"],["Z",-5],["Y",-300],["I",-70000],["L",-5000000000],["F",0.1],["D",30.48],["S","café \"q\"\n"],["S","bad\u00ff"]]})",
        R"({"name":"Raw","values":[["R","AAEC+v8="]]})",
        R"({"name":"Specials","values":[["D","nan"],["D","-inf"],["F","inf"]]})",
        R"({"name":"Arrays","values":[["b",[true,false]],["c",[-1,2]],["h",[-2,3]],["i",[1,-2]],["l",[-1,5000000000]],["f",[0.1,2.5]]],"block":[{"name":"Big","values":[["d",[0,0.125,0.25,)",
        // Instances of one field together, in file order, before the next field.
        R"({"name":"Take","values":[["S","first"]]},{"name":"Take","values":[["S","second"]]},{"name":"Other","values":[["S","between"]]}]}]})",
    };
    for (const char* piece : expected)
        EXPECT_NE(run.out.find(piece), std::string::npos) << piece;
    // The output closes the sections array and the top-level object, followed by a single newline.
    EXPECT_TRUE(run.out.ends_with("]}]}\n"));
}

// Three fixtures: an ASCII file, a big-endian binary file and a version 5.8 binary file.
TEST_F(Tools, DumpOfFixtures)
{
    const struct
    {
        const char* fixture;
        const char* jsonStart;
        const char* jsonPiece;
    } cases[] = {
        {"scene-v71-ascii.mox",
         R"({"format":"ascii","version":7100,"bigEndian":false,"headerExtension":[],"sections":[{"version":7100,"fields":[{"name":"MOXHeaderExtension","values":[],"block":[{"name":"MOXHeaderVersion","values":[["S","1003"]]})",
         R"(["S","Harbour crane"])"},
        {"scene-v71-be.mox",
         R"({"format":"binary","version":7100,"bigEndian":true,"headerExtension":[{"name":"MOXHeaderVersion",)",
         R"({"name":"Version","values":[["I",1000]]})"},
        {"scene-v58.mox",
         R"({"format":"binary","version":5800,"bigEndian":false,"headerExtension":[{"name":"MOXHeaderVersion",)",
         R"(["D",100])"},
    };
    for (const auto& c : cases)
    {
        const std::string path = FixtureCopy(c.fixture);
        const ToolRun json = Tool("moxdump", {"--json", path});
        ASSERT_EQ(json.exitCode, 0) << c.fixture << json.err;
        EXPECT_TRUE(json.out.starts_with(c.jsonStart)) << c.fixture << "\n"
                                                       << json.out.substr(0, 300);
        EXPECT_NE(json.out.find(c.jsonPiece), std::string::npos) << c.fixture;
        const ToolRun text = Tool("moxdump", {path});
        ASSERT_EQ(text.exitCode, 0) << c.fixture << text.err;
        EXPECT_NE(text.out.find("section 0 (version "), std::string::npos) << c.fixture;
    }
    const ToolRun ascii = Tool("moxdump", {FixtureCopy("scene-v71-ascii.mox")});
    // In the text form, a nested field is indented six spaces and shows its kind code before the
    // quoted value.
    EXPECT_NE(ascii.out.find("      Title: S \"Harbour crane\"\n"), std::string::npos)
        << ascii.out.substr(0, 800);
}

TEST_F(Tools, ConvertBinaryToBinaryKeepsEveryValueAndKind)
{
    const std::string in = File("kinds.mox");
    WriteKinds(in, nullptr, true);
    {
        // A second section, as the readers append for a summary.
        KMoxFile f;
        f.SetArraysEnabled(true);
        ASSERT_TRUE(f.OpenRead(KString(in), false, false));
        // AppendSection is given a writer that adds a Summary field, giving the input a second
        // section for the copy to keep.
        ASSERT_TRUE(f.AppendSection([](KMoxFile& s) { return s.WriteIntField("Summary", 101); }));
    }
    const struct
    {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {{"compressed", {}},
                 {"uncompressed", {"--no-compress"}},
                 {"as 7.2", {"--file-version", "7200"}}};
    for (const auto& c : cases)
    {
        const std::string out = File("copy.mox");
        std::vector<std::string> args = {in, out};
        // The same input is converted three ways, each time overwriting copy.mox, so the Listing
        // check also shows that no temporary files are left.
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun run = Tool("moxconvert", args);
        ASSERT_EQ(run.exitCode, 0) << c.name << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Tree(out, true), Tree(in, true)) << c.name;
        EXPECT_EQ(Listing(), (std::vector<std::string>{"copy.mox", "kinds.mox"})) << c.name;
    }
    // This dump reads the copy from the last case, "as 7.2", which is why version 7200 is
    // expected.
    const ToolRun dump = Tool("moxdump", {"--json", File("copy.mox")});
    EXPECT_NE(dump.out.find(R"("version":7200)"), std::string::npos);
    EXPECT_NE(dump.out.find(R"({"name":"Summary","values":[["I",101]]}]}]})"), std::string::npos);
}

TEST_F(Tools, ConvertBinaryToAsciiAndBackPreservesValues)
{
    for (const char* fixture :
         {"scene-v71.mox", "scene-v58.mox", "names-encodings.mox", "scene-v71-be.mox"})
    {
        const std::string in = FixtureCopy(fixture);
        const std::string ascii = File("text.mox"), back = File("back.mox");
        ASSERT_EQ(Tool("moxconvert", {in, ascii, "--ascii"}).exitCode, 0) << fixture;
        ASSERT_EQ(Tool("moxconvert", {ascii, back, "--binary"}).exitCode, 0) << fixture;
        EXPECT_TRUE(ReadText(ascii).starts_with("; MOX ")) << fixture;
        const std::string original = Tree(in, false);
        // The ASCII tree starts "ascii\n" and the original starts "binary\n", so the bodies are
        // compared after those first lines.
        EXPECT_EQ(Tree(ascii, false).substr(6), original.substr(7)) << fixture;
        EXPECT_EQ(Tree(back, false), original) << fixture;
    }
}

TEST_F(Tools, ConvertAsciiInfersKinds)
{
    const std::string in = File("in.mox");
    {
        KMoxFile f;
        // The block ends before moxconvert runs, so f is destroyed before the file is read; Close
        // is never called here.
        ASSERT_TRUE(f.Create(KString(in), nullptr, 7100, false));
        f.BeginFieldWrite("Values");
        f.WriteString("12");
        f.WriteInt(12);
        f.WriteInt64(5000000000LL);
        f.WriteDouble(2.5);
        f.WriteChar('x');
        f.EndFieldWrite();
        const std::int32_t ints[] = {1, 2};
        const std::int64_t longs[] = {1, 5000000000LL};
        const double doubles[] = {1, 2.5};
        f.BeginFieldWrite("Arrays");
        f.WriteArray(2, ints);
        f.WriteArray(2, longs);
        f.WriteArray(2, doubles);
        f.EndFieldWrite();
    }
    const std::string out = File("out.mox");
    ASSERT_EQ(Tool("moxconvert", {in, out, "--binary"}).exitCode, 0);
    const ToolRun dump = Tool("moxdump", {"--json", out});
    // Kinds are inferred from the text: "12" written as a string stays S, 12 becomes I, 5000000000
    // is too large for 32 bits so it becomes L, 2.5 becomes D, and the char 'x' comes back as S.
    EXPECT_NE(
        dump.out.find(
            R"({"name":"Values","values":[["S","12"],["I",12],["L",5000000000],["D",2.5],["S","x"]]})"),
        std::string::npos)
        << dump.out;
    EXPECT_NE(dump.out.find(
                  R"({"name":"Arrays","values":[["i",[1,2]],["l",[1,5000000000]],["d",[1,2.5]]]})"),
              std::string::npos)
        << dump.out;
}

// Two inputs (a binary file from the plugin writer and the ASCII scene fixture), each converted to
// both encodings, must keep customWriter and the SceneInfo title, while the creator is always the
// SDK string.
TEST_F(Tools, ConvertKeepsTheHeaderExtensionAndTheWriterFlag)
{
    const std::string plugin = File("plugin.mox");
    const Plugin writer;
    WriteKinds(plugin, &writer);
    const std::string scene = FixtureCopy("scene-v71-ascii.mox");
    const struct
    {
        std::string in;
        bool custom;
        bool sceneInfo;
    } cases[] = {{plugin, true, false}, {scene, false, true}};
    for (const auto& c : cases)
    {
        for (const char* encoding : {"--binary", "--ascii"})
        {
            const std::string out = File("out.mox");
            ASSERT_EQ(Tool("moxconvert", {c.in, out, encoding}).exitCode, 0) << c.in;
            // OpenRead receives this header; ReadMore follows SceneInfo, then MetaData, into their
            // blocks and reads Title, leaving the title empty if any step fails, and it always
            // returns true.
            struct Header final : KMoxHeaderInfo
            {
                bool ReadMore(KMoxFile& f) override
                {
                    title = f.BeginField("SceneInfo") && f.EnterBlock() &&
                                    f.BeginField("MetaData") && f.EnterBlock()
                                ? f.ReadStringField("Title").Str()
                                : "";
                    return true;
                }
                std::string title;
            } header;
            KMoxFile f;
            f.SetArraysEnabled(true);
            ASSERT_TRUE(f.OpenRead(KString(out), false, false, &header)) << f.LastErrorText();
            EXPECT_EQ(header.customWriter, c.custom) << c.in << encoding;
            EXPECT_EQ(header.creator, "MOX SDK/MOX Plugins version 2012.0");
            EXPECT_EQ(header.title, c.sceneInfo ? "Harbour crane" : "") << c.in << encoding;
        }
    }
}

// Each failure must give exit code 1 and its exact message, leave the folder listing unchanged,
// and leave an existing target file with its old contents.
TEST_F(Tools, FailedConversionLeavesNothingBehind)
{
    const std::string arrays = File("arrays.mox");
    WriteKinds(arrays);
    const std::string existing = File("existing.mox");
    std::ofstream(existing) << "keep me";
    const std::string damaged = FixtureCopy("damaged-truncated.mox");
    const std::string missingDir = File("no-such-dir/out.mox");
    const std::string bigRaw = File("raw.mox");
    {
        KMoxFile f;
        ASSERT_TRUE(f.CreateWithHeader(KString(bigRaw), nullptr, true, false, nullptr));
        // 3000 raw bytes are more than the ASCII mode accepts, so converting this file with
        // --ascii must fail while writing.
        const std::vector<std::uint8_t> bytes(3000, 7);
        f.WriteRawField("Thumbnail", bytes.data(), static_cast<std::int64_t>(bytes.size()));
    }
    const struct
    {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"arrays into a 6.x file",
         {arrays, File("out.mox"), "--file-version", "6100"},
         "moxconvert: cannot write " + File("out.mox") +
             ": Write field error : Arrays are not supported in MOX files versions prior to 7.0\n"},
        {"raw data too large for ASCII",
         {bigRaw, existing, "--ascii"},
         "moxconvert: cannot write " + existing +
             ": Raw data size too large for current file mode\n"},
        {"damaged input",
         {damaged, existing},
         "moxconvert: cannot read " + damaged + ": section 0: File is corrupted\n"},
        {"missing input",
         {File("nothing.mox"), File("out.mox")},
         "moxconvert: cannot read " + File("nothing.mox") + ": No such file or directory\n"},
        {"output folder missing",
         {arrays, missingDir},
         "moxconvert: cannot write " + missingDir + ": No such file or directory\n"},
    };
    // The snapshot is taken after every input has been created, so only files made by the failed
    // runs would change it.
    const std::vector<std::string> before = Listing();
    for (const auto& c : cases)
    {
        const ToolRun run = Tool("moxconvert", c.args);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
        EXPECT_EQ(Listing(), before) << c.name;
        EXPECT_EQ(ReadText(existing), "keep me") << c.name;
    }
}
