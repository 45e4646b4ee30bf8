#pragma once
// Runs the built tools as a script would, in a scratch folder of the test's own, and gives
// what they printed, their exit code and what they left on disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace tooltest
{
namespace fs = std::filesystem;

struct ToolRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Where a run reads and writes besides its arguments.
struct Redirect
{
    std::string input;  // standard input from this file (default: /dev/null)
    std::string output; // standard output to this file instead of being captured
    std::string shell;  // shell text put before the tool's command ("cd DIR &&", "ulimit -f 1;")
};

inline std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string Quote(const std::string& arg)
{
    std::string quoted = "'";
    for (const char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class ToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               (std::string("mox-tools-") + info->test_suite_name() + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::string File(const std::string& name) const { return (dir_ / name).string(); }
    static std::string Fixture(const std::string& name)
    {
        return std::string(MOX_TEST_FIXTURE_DIR) + "/" + name;
    }

    // A copy of a fixture in the scratch folder, so no tool ever touches the original.
    std::string FixtureCopy(const std::string& name) const
    {
        fs::copy_file(Fixture(name), dir_ / name, fs::copy_options::overwrite_existing);
        return File(name);
    }

    static std::string ToolPath(const std::string& tool)
    {
        return std::string(MOX_TOOL_DIR) + "/" + tool;
    }

    ToolRun Tool(const std::string& tool, const std::vector<std::string>& args,
                 const Redirect& redirect = {}) const
    {
        std::string command = "(" + redirect.shell + " " + Quote(ToolPath(tool));
        for (const auto& arg : args)
            command += " " + Quote(arg);
        const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
        command += " <" + Quote(redirect.input.empty() ? "/dev/null" : redirect.input);
        command += " >" + Quote(redirect.output.empty() ? out.string() : redirect.output);
        command += " 2>" + Quote(err.string()) + ")";
        const int status = std::system(command.c_str());
        ToolRun run;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = redirect.output.empty() ? ReadText(out) : "";
        run.err = ReadText(err);
        fs::remove(out);
        fs::remove(err);
        return run;
    }

    // Files in the scratch folder.
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

} // namespace tooltest
