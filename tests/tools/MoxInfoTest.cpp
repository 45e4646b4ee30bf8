// Runs moxinfo as a script would: what it prints on stdout and stderr, and its exit codes.

#include "MoxSceneFiles.h"

#include "io/KMoxImporter.h"
#include "io/KMoxObjectManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>

using namespace moxsdk_2012_0;
namespace fs = std::filesystem;

namespace
{

// exitCode stays -1 when the shell did not exit normally.
struct ToolResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Wraps the argument in single quotes and turns each quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& arg)
{
    std::string quoted = "'";
    for (const char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Non-raw output is compared with the .report fixture after every '\r' is removed from it.
std::string WithoutCarriageReturns(std::string text)
{
    std::erase(text, '\r');
    return text;
}

// The read-only importer's status text for a file it cannot open: what moxinfo must name.
std::string ImporterFailureText(const std::string& path)
{
    // Opens the file with the same read settings the test expects moxinfo to use, so the expected
    // error text comes from the importer itself rather than being written into the test.
    KMoxObjectManager* manager = KMoxObjectManager::Create();
    KMoxImporter* importer = KMoxImporter::Create(manager, "");
    importer->SetReadOnly(true);
    importer->SetReadContentCounts(true);
    importer->SetReadGlobalSettings(true);
    EXPECT_FALSE(importer->Initialize(path.c_str(), 0));
    // The text is copied into a std::string before the importer is destroyed; the importer is
    // destroyed before the manager that created it.
    const std::string text(importer->GetStatus().GetText().View());
    importer->Destroy(false, false);
    manager->Destroy();
    return text;
}

class MoxInfo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Only the test name is used here, because every test in this file belongs to the one
        // MoxInfo suite.
        dir_ = fs::temp_directory_path() / (std::string("mox-info-") + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    static std::string Fixture(const std::string& name)
    {
        // MOX_TEST_FIXTURE_DIR is a compile-time path; fixtures are only read from there and never
        // handed to the tool.
        return std::string(MOX_TEST_FIXTURE_DIR) + "/" + name;
    }
    // Reading a version-5 or 6 file may append a summary to it: the tool works on copies.
    std::string Copy(const std::string& name) const
    {
        // overwrite_existing lets a test copy the same fixture twice, as the raw-with-two-files
        // case needs.
        fs::copy_file(Fixture(name), dir_ / name, fs::copy_options::overwrite_existing);
        return (dir_ / name).string();
    }
    std::string Missing() const { return (dir_ / "missing.mox").string(); }

    ToolResult MoxInfoWith(const std::vector<std::string>& args) const
    {
        // The tool path and every argument are quoted, so std::system's shell passes each one as a
        // single word.
        std::string command = ShellQuote(std::string(MOX_TOOL_DIR) + "/moxinfo");
        for (const auto& arg : args)
            command += " " + ShellQuote(arg);
        const fs::path out = dir_ / "stdout.bin", err = dir_ / "stderr.txt";
        // stdout and stderr go to files so their bytes, including any '\r', reach the comparison
        // unchanged.
        command += " >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string());
        const int status = std::system(command.c_str());
        ToolResult run;
        // A tool killed by a signal gives -1, which no case here expects.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadBytes(out);
        run.err = ReadBytes(err);
        return run;
    }

    fs::path dir_;
};

TEST_F(MoxInfo, RawPrintsThePagesBytes)
{
    for (const char* name : {"scene-v71", "scene-v71-ascii", "scene-v61-summary", "scene-v58"})
    {
        SCOPED_TRACE(name);
        const ToolResult run = MoxInfoWith({"--raw", Copy(std::string(name) + ".mox")});
        EXPECT_EQ(run.exitCode, 0);
        // With --raw, the output must equal the .report fixture byte for byte, carriage returns
        // included.
        EXPECT_EQ(run.out, ReadBytes(Fixture(std::string(name) + ".report")));
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(MoxInfo, PlainOutputHasLineFeedsOnly)
{
    const ToolResult run = MoxInfoWith({Copy("scene-v70.mox")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, WithoutCarriageReturns(ReadBytes(Fixture("scene-v70.report"))));
    EXPECT_EQ(run.err, "");
}

TEST_F(MoxInfo, SeveralFilesGetAHeaderLineAndABlankLineEach)
{
    const std::string a = Copy("scene-v71.mox");
    const std::string b = Copy("scene-v58.mox");
    const ToolResult run = MoxInfoWith({a, b});
    EXPECT_EQ(run.exitCode, 0);
    // Each file gets a "==> path <==" line, its report, and one blank line, including after the
    // last file.
    EXPECT_EQ(run.out, "==> " + a + " <==\n" +
                           WithoutCarriageReturns(ReadBytes(Fixture("scene-v71.report"))) +
                           "\n==> " + b + " <==\n" +
                           WithoutCarriageReturns(ReadBytes(Fixture("scene-v58.report"))) + "\n");
}

TEST_F(MoxInfo, FailedFilesAreNamedOnStderrWithTheImportersText)
{
    const std::string good = Copy("scene-v71.mox");
    const std::string damaged = Copy("damaged-truncated.mox");
    const std::string missing = Missing();
    // Each case lists the arguments, the exact stdout, and the files that must each get one
    // importer-text line on stderr.
    const struct
    {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        std::vector<std::string> failed;
    } cases[] = {
        {"missing file", {missing}, "", {missing}},
        {"damaged file", {damaged}, "", {damaged}},
        {"raw of a failing file prints nothing", {"--raw", damaged}, "", {damaged}},
        {"the good file is still reported",
         {good, missing},
         "==> " + good + " <==\n" + WithoutCarriageReturns(ReadBytes(Fixture("scene-v71.report"))) +
             "\n",
         {missing}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ToolResult run = MoxInfoWith(c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, c.out);
        std::string err;
        for (const std::string& file : c.failed)
            err += "moxinfo: " + file + ": " + ImporterFailureText(file) + "\n";
        // Several files end with the count of what was read.
        if (c.name == std::string("the good file is still reported"))
            err += "moxinfo: 1 file read, 1 could not be read\n";
        EXPECT_EQ(run.err, err);
    }
}

TEST_F(MoxInfo, UsageErrorsExitWith2AndHelpAndVersionWith0)
{
    const std::string good = Copy("scene-v71.mox");
    const struct
    {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* outStart;
    } cases[] = {
        {"no file", {}, 2, ""},
        {"unknown option", {"--frobnicate", good}, 2, ""},
        {"raw with two files", {"--raw", good, good}, 2, ""},
        {"raw and json", {"--raw", "--json", good}, 2, ""},
        {"raw of a folder tree", {"--raw", "-r", dir_.string()}, 2, ""},
        {"recursive without a folder", {"--recursive"}, 2, ""},
        {"help", {"--help"}, 0, "Usage: moxinfo"},
        {"version", {"--version"}, 0, "moxinfo"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ToolResult run = MoxInfoWith(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // rfind(prefix, 0) == 0 is a starts-with test; the empty prefix of the error cases always
        // passes it.
        EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << run.out;
        if (c.exitCode == 2)
        {
            // Usage errors must print nothing on stdout and end stderr with the pointer to --help.
            EXPECT_EQ(run.out, "");
            EXPECT_TRUE(run.err.ends_with("\nTry 'moxinfo --help' for more information.\n"))
                << run.err;
        }
        else
        {
            EXPECT_EQ(run.err, "");
            // Help and version text must end with a line feed.
            EXPECT_EQ(run.out.back(), '\n');
        }
    }
}

// Splits the output at each '\n' and parses every line as one JSON value. A last line without a
// line break fails the test and is dropped. Invalid JSON makes parse throw, which gtest reports as
// a failure of the test.
std::vector<nlohmann::json> JsonLines(const std::string& out)
{
    std::vector<nlohmann::json> lines;
    std::size_t start = 0;
    while (start < out.size())
    {
        const std::size_t end = out.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "last line without a line break";
        if (end == std::string::npos)
            break;
        lines.push_back(nlohmann::json::parse(out.substr(start, end - start)));
        start = end + 1;
    }
    return lines;
}

TEST_F(MoxInfo, JsonGivesOneParsableObjectPerFileWithTheReportsFacts)
{
    const std::string binary = Copy("scene-v71.mox");
    const std::string ascii = Copy("scene-v71-ascii.mox");
    const std::string v5 = Copy("scene-v58.mox");
    const std::string names = Copy("names-encodings.mox");
    const std::string damaged = Copy("damaged-truncated.mox");
    const ToolResult run = MoxInfoWith({"--json", binary, ascii, v5, names, damaged});
    // One unreadable file among five still makes the exit code 1, and the count line follows its
    // error line.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "moxinfo: " + damaged + ": " + ImporterFailureText(damaged) +
                           "\nmoxinfo: 4 files read, 1 could not be read\n");
    const std::vector<nlohmann::json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 5u);

    // Every object, the failed file's included, must carry all of these members; facts that are
    // absent are present as null or empty rather than left out.
    const char* members[] = {"path",   "ok",          "error",        "version",
                             "format", "creator",     "customWriter", "creationTime",
                             "axis",   "unit",        "timeMode",     "content",
                             "takes",  "currentTake", "sceneInfo",    "thumbnail"};
    for (const nlohmann::json& line : lines)
    {
        for (const char* member : members)
            EXPECT_TRUE(line.contains(member)) << member << " in " << line.dump();
    }

    const nlohmann::json& b = lines[0];
    EXPECT_EQ(b["path"], binary);
    EXPECT_EQ(b["ok"], true);
    EXPECT_TRUE(b["error"].is_null());
    // The version is an array of three numbers, compared with the fixture's known values.
    EXPECT_EQ(b["version"], nlohmann::json::parse("[7,1,0]"));
    EXPECT_EQ(b["format"], "Binary");
    EXPECT_EQ(b["creator"], "Harbour Tools 3.2");
    EXPECT_EQ(b["customWriter"], false);
    EXPECT_EQ(b["creationTime"], nlohmann::json::parse(R"({"year":2019,"month":11,"day":4,
        "hour":16,"minute":42,"second":7,"millisecond":250})"));
    EXPECT_EQ(b["axis"]["up"], 1);
    EXPECT_EQ(b["unit"]["name"], "Feet");
    EXPECT_EQ(b["unit"]["scaleFactor"], 30.48);
    EXPECT_EQ(b["timeMode"]["fps"], 50.0);
    EXPECT_EQ(b["content"][0], nlohmann::json::parse(R"({"name":"Model","count":5})"));
    ASSERT_EQ(b["takes"].size(), 3u);
    EXPECT_EQ(b["takes"][1]["name"], "") << "a take without a name is listed too";
    // The take times are compared as the exact integers stored in the fixture.
    EXPECT_EQ(b["takes"][2]["localTime"], nlohmann::json::parse("[23093079000,92372316000]"));
    EXPECT_EQ(b["currentTake"], "Jump");
    EXPECT_EQ(b["sceneInfo"]["title"], "Harbour crane");

    EXPECT_EQ(lines[1]["format"], "ASCII");
    // The ASCII copy of the same scene must give identical takes.
    EXPECT_EQ(lines[1]["takes"], b["takes"]);

    EXPECT_EQ(lines[2]["version"], nlohmann::json::parse("[5,8,0]"));
    // The version-5 fixture has no time mode, so the member is null.
    EXPECT_TRUE(lines[2]["timeMode"].is_null());

    // A UTF-8 take name stays as it is; a Windows-1252 creator is converted.
    EXPECT_EQ(lines[3]["currentTake"], "\xc3\x9c"
                                       "berfahrt \xe2\x80\x93 Nacht \xe2\x9c\x93");
    // Only checks that the converted creator contains a 0xC3 byte, not the whole text.
    EXPECT_NE(lines[3]["creator"].get<std::string>().find("\xc3"), std::string::npos);

    const nlohmann::json& d = lines[4];
    EXPECT_EQ(d["ok"], false);
    // A failed file reports error code 0 and the importer's text, with null facts and an empty
    // takes array.
    EXPECT_EQ(d["error"]["code"], 0);
    EXPECT_EQ(d["error"]["text"], ImporterFailureText(damaged));
    EXPECT_TRUE(d["version"].is_null());
    EXPECT_TRUE(d["takes"].empty());
}

TEST_F(MoxInfo, JsonEscapesWhatJsonForbidsInStrings)
{
    using namespace moxtest;
    const std::string path = (dir_ / "quotes.mox").string();
    // A double quote, a backslash, a tab and control byte 0x01 all must be escaped inside a JSON
    // string.
    const std::string name = "say \"cut\"\\ back\tslash\x01";
    // Escapes that make the line several times as long as the text it escapes.
    const std::string escapes = std::string(1500, '"') + std::string(700, '\x02') + "end";
    // The first argument of WriteTakes becomes the current take, so the awkward name is checked
    // twice.
    WriteScene(
        path, SceneOptions(),
        [&](KMoxFile& f) {
            WriteTakes(f, name, {TakeData{name, "line\nbreak", {}}, TakeData{"long", escapes, {}}});
        });
    const ToolResult run = MoxInfoWith({"--json", path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<nlohmann::json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 1u);
    // Parsing the line back and comparing it with the written strings shows that the escaping
    // round-trips.
    EXPECT_EQ(lines[0]["takes"][0]["name"], name);
    EXPECT_EQ(lines[0]["takes"][0]["description"], "line\nbreak");
    EXPECT_EQ(lines[0]["takes"][1]["description"], escapes);
    EXPECT_EQ(lines[0]["currentTake"], name);
}

TEST_F(MoxInfo, RecursiveListsEveryMoxFileBelowTheFoldersInSortedOrder)
{
    const fs::path root = dir_ / "library";
    fs::create_directories(root / "b" / "deeper");
    fs::create_directories(root / "a");
    // copy_file without options fails if the target exists, so each target is placed once.
    const auto place = [&](const char* fixture, const fs::path& to)
    {
        fs::copy_file(Fixture(fixture), to);
        return to.string();
    };
    const std::string deep = place("scene-v70.mox", root / "b" / "deeper" / "z.mox");
    const std::string upper = place("scene-v71.mox", root / "a" / "SHOT.MOX");
    const std::string top = place("scene-v71-ascii.mox", root / "c.mox");
    // A non-.mox file in the tree must be skipped, while the upper-case SHOT.MOX is still taken.
    place("scene-v71.report", root / "a" / "notes.report");
    // A link back up the tree must not make the walk go round for ever.
    fs::create_directory_symlink(root, root / "b" / "loop");

    const ToolResult json = MoxInfoWith({"--json", "-r", root.string()});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    std::vector<std::string> paths;
    for (const nlohmann::json& line : JsonLines(json.out))
        paths.push_back(line["path"]);
    // The expected order is a/SHOT.MOX, b/deeper/z.mox, c.mox, each listed once even though b/loop
    // leads back to the root.
    EXPECT_EQ(paths, (std::vector<std::string>{upper, deep, top}));

    const ToolResult text = MoxInfoWith({"--recursive", (root / "b").string()});
    EXPECT_EQ(text.exitCode, 0);
    // Walking only b must report z.mox alone, with its header line and trailing blank line.
    EXPECT_EQ(text.out, "==> " + deep + " <==\n" +
                            WithoutCarriageReturns(ReadBytes(Fixture("scene-v70.report"))) + "\n");

    const std::string missing = (dir_ / "no-such-folder").string();
    // The missing folder comes first; its error must not stop b from being reported exactly as
    // before.
    const ToolResult bad = MoxInfoWith({"-r", missing, (root / "b").string()});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.out, text.out) << "the readable folder is still listed";
    EXPECT_NE(bad.err.find("moxinfo: " + missing + ": "), std::string::npos) << bad.err;
}

} // namespace
