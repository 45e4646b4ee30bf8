// What moxconvert promises: the report of OUT is the report of IN apart from the lines that
// describe the writing itself, and OUT lands where the user meant it to.

#include "ToolTestSupport.h"

#include "MoxSceneFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

using namespace tooltest;
using namespace moxtest;

namespace
{

class Conversion : public ToolTest
{
protected:
    // The report without the lines that describe how the file was written.
    std::string Meaning(const std::string& path) const
    {
        const ToolRun run = Tool("moxinfo", {path});
        EXPECT_EQ(run.exitCode, 0) << path << run.err;
        std::string kept;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);)
        {
            if (!line.starts_with("Version:") && !line.starts_with("Format:") &&
                !line.starts_with("Creator:") && !line.starts_with("Creation Time:"))
                kept += line + "\n";
        }
        return kept;
    }

    // The type codes of every property entry's values, in file order.
    std::vector<std::string> PropertyKinds(const std::string& path) const
    {
        const ToolRun run = Tool("moxdump", {"--json", path});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> kinds;
        const std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& fields)
        {
            for (const auto& field : fields)
            {
                if (field["name"] == "P")
                {
                    std::string codes;
                    for (const auto& value : field["values"])
                        codes += value[0].get<std::string>();
                    kinds.push_back(codes);
                }
                if (field.contains("block"))
                    walk(field["block"]);
            }
        };
        const nlohmann::json dump = nlohmann::json::parse(run.out);
        for (const auto& section : dump["sections"])
            walk(section["fields"]);
        return kinds;
    }
};

TEST_F(Conversion, OutMeansWhatInMeans)
{
    std::vector<std::string> inputs;
    for (const char* fixture : {"scene-v71.mox", "scene-v71-ascii.mox", "scene-v71-be.mox",
                                "scene-v70.mox", "scene-v61-summary.mox", "scene-v58.mox",
                                "noheader-v71.mox", "names-encodings.mox", "timemode-custom.mox"})
        inputs.push_back(FixtureCopy(fixture));
    // Whole-number doubles: the ASCII text "100" must come back as a double, or Meters would
    // read as a custom unit.
    for (const Encoding encoding : kEncodings)
    {
        const std::string path = File(std::string("meters-") + EncodingName(encoding) + ".mox");
        WriteScene(path, {7100, encoding, false, {}},
                   [](moxsdk_2012_0::KMoxFile& f) {
                       WriteGlobalSettings(f, {2, 1, 1, -1, 0, 1, 100.0, 0});
                   });
        inputs.push_back(path);
    }
    for (const std::string& in : inputs)
    {
        const std::string meaning = Meaning(in);
        for (const char* encoding : {"--ascii", "--binary"})
        {
            SCOPED_TRACE(in + " " + encoding);
            const std::string out = File("out.mox");
            const ToolRun run = Tool("moxconvert", {encoding, in, out});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(Meaning(out), meaning);
            const bool version70 = in.ends_with("scene-v70.mox");
            EXPECT_EQ(run.err, version70 ? "moxconvert: " + in +
                                               ": version 7.0 is written as 7.1, with "
                                               "GlobalSettings moved out of Objects to where 7.1 "
                                               "readers look for it\n"
                                         : "");
        }
    }
    EXPECT_NE(Meaning(File(std::string("meters-") + EncodingName(Encoding::Ascii) + ".mox"))
                  .find("Units:\tMeters\n"),
              std::string::npos);
}

TEST_F(Conversion, BinaryToAsciiAndBackKeepsEveryPropertyValuesKind)
{
    for (const char* fixture : {"scene-v71.mox", "scene-v71-be.mox"})
    {
        const std::string in = FixtureCopy(fixture);
        const std::string ascii = File("text.mox"), back = File("back.mox");
        ASSERT_EQ(Tool("moxconvert", {in, ascii, "--ascii"}).exitCode, 0);
        ASSERT_EQ(Tool("moxconvert", {ascii, back, "--binary"}).exitCode, 0);
        const std::vector<std::string> kinds = PropertyKinds(in);
        EXPECT_FALSE(kinds.empty());
        EXPECT_EQ(PropertyKinds(back), kinds) << fixture;
    }
}

TEST_F(Conversion, OutputGoesWhereTheUserMeantIt)
{
    const std::string in = FixtureCopy("scene-v71.mox");
    const std::string meaning = Meaning(in);

    // Standard output.
    const std::string piped = File("piped.mox");
    ASSERT_EQ(Tool("moxconvert", {in, "-"}, {"", piped, ""}).exitCode, 0);
    EXPECT_EQ(Meaning(piped), meaning);

    // A device is written to, never replaced by a regular file.
    ASSERT_EQ(Tool("moxconvert", {in, "/dev/null"}).exitCode, 0);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // A link keeps pointing at its target, which gets the content and keeps its permissions.
    const std::string target = File("target.mox"), link = File("link.mox");
    std::ofstream(target) << "old";
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("target.mox", link);
    ASSERT_EQ(Tool("moxconvert", {in, link}).exitCode, 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Meaning(target), meaning);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // --no-clobber leaves an existing file alone.
    const ToolRun refused = Tool("moxconvert", {"--no-clobber", in, target});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "moxconvert: cannot write " + target + ": File exists\n");

    // A file-size limit is named as such, and nothing is left behind.
    const ToolRun limited =
        Tool("moxconvert", {"--no-compress", in, File("big.mox")}, {"", "", "ulimit -f 1;"});
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_EQ(limited.err, "moxconvert: cannot write " + File("big.mox") + ": File too large\n");
    EXPECT_EQ(Listing(),
              (std::vector<std::string>{"link.mox", "piped.mox", "scene-v71.mox", "target.mox"}));
}

TEST_F(Conversion, TerminationRemovesTheTemporaryFile)
{
    // OUT is a pipe nobody reads: the conversion waits there with its finished temporary file.
    const std::string in = FixtureCopy("scene-v71.mox");
    const std::string pipe = File("pipe.mox");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string temporaries = File("tmp");
    fs::create_directory(temporaries);
    const std::string script =
        "cd " + Quote(dir_.string()) + " || exit 1; TMPDIR=" + Quote(temporaries) + " " +
        Quote(ToolPath("moxconvert")) + " scene-v71.mox pipe.mox 2>/dev/null & pid=$!; " +
        "for i in $(seq 200); do [ -n \"$(ls tmp)\" ] && break; sleep 0.05; done; " +
        "ls tmp > before.txt; kill -TERM $pid; wait $pid; echo $? > status.txt";
    ASSERT_EQ(std::system(("bash -c " + Quote(script)).c_str()), 0);
    EXPECT_NE(ReadText(File("before.txt")), "") << "the conversion never reached its pipe";
    EXPECT_EQ(ReadText(File("status.txt")), "143\n");
    EXPECT_TRUE(fs::is_empty(temporaries));
}

} // namespace
