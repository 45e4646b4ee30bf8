// Runs moxinfo as a script would: what it prints on stdout and stderr, and its exit codes.

#include "io/KMoxImporter.h"
#include "io/KMoxObjectManager.h"

#include <gtest/gtest.h>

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

std::string ShellQuote(const std::string& arg)
{
    std::string quoted = "'";
    for (const char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string WithoutCarriageReturns(std::string text)
{
    std::erase(text, '\r');
    return text;
}

// The importer's status text for a file it cannot open: what moxinfo must name.
std::string ImporterFailureText(const std::string& path)
{
    KMoxObjectManager* manager = KMoxObjectManager::Create();
    KMoxImporter* importer = KMoxImporter::Create(manager, "");
    importer->SetReadContentCounts(true);
    importer->SetReadGlobalSettings(true);
    EXPECT_FALSE(importer->Initialize(path.c_str(), 0));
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
        return std::string(MOX_TEST_FIXTURE_DIR) + "/" + name;
    }
    // Reading a version-5 or 6 file may append a summary to it: the tool works on copies.
    std::string Copy(const std::string& name) const
    {
        fs::copy_file(Fixture(name), dir_ / name, fs::copy_options::overwrite_existing);
        return (dir_ / name).string();
    }
    std::string Missing() const { return (dir_ / "missing.mox").string(); }

    ToolResult MoxInfoWith(const std::vector<std::string>& args) const
    {
        std::string command = ShellQuote(std::string(MOX_TOOL_DIR) + "/moxinfo");
        for (const auto& arg : args)
            command += " " + ShellQuote(arg);
        const fs::path out = dir_ / "stdout.bin", err = dir_ / "stderr.txt";
        command += " >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string());
        const int status = std::system(command.c_str());
        ToolResult run;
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
        {"help", {"--help"}, 0, "Usage: moxinfo"},
        {"version", {"--version"}, 0, "moxinfo"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ToolResult run = MoxInfoWith(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << run.out;
        if (c.exitCode == 2)
        {
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.err.find("Usage: moxinfo"), std::string::npos);
        }
        else
        {
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.out.back(), '\n');
        }
    }
}

} // namespace
