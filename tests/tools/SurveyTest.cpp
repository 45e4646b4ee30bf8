// moxinfo over many files: threads that do not change the output, lists of names from files
// and pipes, CSV for spreadsheets, and the closing count.

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

using namespace tooltest;

namespace
{

// Fixture for moxinfo runs over many files; each run goes through InDir, so relative names such as
// "tree" resolve inside the scratch folder.
class Survey : public ToolTest
{
protected:
    // A tree of sample copies in several folders, with one damaged file among them.
    std::vector<std::string> MakeTree(int copies)
    {
        // Copy i uses samples[i % 6], so copy 7 is scene-v71-ascii.mox and each sample appears
        // once in every run of six copies.
        const char* samples[] = {"scene-v71.mox", "scene-v71-ascii.mox", "scene-v70.mox",
                                 "scene-v58.mox", "timemode-custom.mox", "names-encodings.mox"};
        std::vector<std::string> names;
        for (int i = 0; i < copies; ++i)
        {
            // Copies rotate over three folders by i % 3, so copy 7 lands in tree/f1/s7.mox; f0 is
            // created only inside the loop, so copies must be at least 1 for the damaged copy
            // below.
            const std::string folder = "tree/f" + std::to_string(i % 3);
            fs::create_directories(dir_ / folder);
            const std::string name = folder + "/s" + std::to_string(i) + ".mox";
            fs::copy_file(Fixture(samples[i % std::size(samples)]), dir_ / name);
            names.push_back(name);
        }
        // The one damaged file makes every run over the tree end with exit code 1 while the other
        // files are still reported.
        fs::copy_file(Fixture("damaged-truncated.mox"), dir_ / "tree/f0/damaged.mox");
        names.push_back("tree/f0/damaged.mox");
        return names;
    }
    // Output stays empty so standard output is captured; empty input means standard input comes
    // from /dev/null.
    Redirect InDir(const std::string& input = "") const
    {
        return {input, "", "cd " + Quote(dir_.string()) + " &&"};
    }
};

TEST_F(Survey, ThreadsDoNotChangeTheOutput)
{
    // 30 readable copies plus the damaged one, 31 files in all.
    MakeTree(30);
    for (const char* form : {"--json", "--csv"})
    {
        SCOPED_TRACE(form);
        // "-j", "1" and "-j4" cover both the separate and the attached form of the value; both
        // streams must match byte for byte, so the order printed cannot follow which thread
        // finishes first.
        const ToolRun one = Tool("moxinfo", {form, "-j", "1", "-r", "tree"}, InDir());
        const ToolRun four = Tool("moxinfo", {form, "-j4", "-r", "tree"}, InDir());
        EXPECT_EQ(one.exitCode, 1);
        EXPECT_EQ(four.exitCode, 1);
        EXPECT_EQ(four.out, one.out);
        EXPECT_EQ(four.err, one.err);
        // The closing count comes last on standard error and counts the 30 copies read apart from
        // the one that failed.
        EXPECT_TRUE(one.err.ends_with("moxinfo: 30 files read, 1 could not be read\n")) << one.err;
    }
    // The default text form is checked with a third thread count.
    const ToolRun text = Tool("moxinfo", {"-j", "3", "-r", "tree"}, InDir());
    EXPECT_EQ(text.out, Tool("moxinfo", {"-j", "1", "-r", "tree"}, InDir()).out);
}

TEST_F(Survey, NamesComeFromListsAndPipes)
{
    // Four copies plus the damaged file, so every run below exits with 1.
    const std::vector<std::string> names = MakeTree(4);
    std::string lines, nulls;
    for (const std::string& name : names)
    {
        // list.txt gets newline-ended lines and list.bin NUL-ended names; appending the char '\0'
        // puts a real NUL byte into the string.
        lines += name + "\n";
        nulls += name + '\0';
    }
    std::ofstream(dir_ / "list.txt", std::ios::binary) << lines;
    std::ofstream(dir_ / "list.bin", std::ios::binary) << nulls;
    // "--" keeps any name from being taken as an option; this run is the reference that every list
    // form must equal on both streams.
    std::vector<std::string> args = {"--json", "--"};
    args.insert(args.end(), names.begin(), names.end());
    const ToolRun direct = Tool("moxinfo", args, InDir());
    ASSERT_EQ(direct.exitCode, 1);
    const struct
    {
        const char* name;
        std::vector<std::string> args;
        std::string input;
    } cases[] = {
        {"lines in a file", {"--json", "--files-from", "list.txt"}, ""},
        {"NUL-separated names in a file", {"--json", "-0", "--files-from", "list.bin"}, ""},
        {"lines on standard input", {"--json", "--files-from", "-"}, File("list.txt")},
        {"NUL-separated names on standard input",
         {"--json", "--null", "--files-from", "-"},
         File("list.bin")},
    };
    // "-0" and "--null" are both checked, and "-" as the list name reads the list from standard
    // input, fed from the same two files.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ToolRun run = Tool("moxinfo", c.args, InDir(c.input));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, direct.out);
        EXPECT_EQ(run.err, direct.err);
    }
    // -q drops the closing count from standard error.
    const ToolRun quiet = Tool("moxinfo", {"-q", "--json", "--files-from", "list.txt"}, InDir());
    EXPECT_EQ(quiet.err.find("files read"), std::string::npos);
    // A list file that cannot be opened gives exit 1 and the system's reason, just like a missing
    // input file.
    const ToolRun missing = Tool("moxinfo", {"--files-from", "nope.txt"}, InDir());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "moxinfo: nope.txt: No such file or directory\n");
}

TEST_F(Survey, CsvRowsForSpreadsheets)
{
    // A name with a comma and double quotes forces CSV quoting.
    fs::copy_file(Fixture("scene-v71.mox"), dir_ / "a, \"quoted\" name.mox");
    fs::copy_file(Fixture("damaged-truncated.mox"), dir_ / "damaged.mox");
    const ToolRun run =
        Tool("moxinfo", {"--csv", "a, \"quoted\" name.mox", "damaged.mox"}, InDir());
    EXPECT_EQ(run.exitCode, 1);
    const std::string header =
        "path,ok,error,version,format,creator,custom writer,creation time,up axis,unit,"
        "frame rate,take count,current take,title,author,keywords\r\n";
    ASSERT_TRUE(run.out.starts_with(header)) << run.out;
    const std::string rows = run.out.substr(header.size());
    // The inner quotes are doubled and the whole field is put in quotes; every row ends with CRLF.
    EXPECT_TRUE(rows.starts_with("\"a, \"\"quoted\"\" name.mox\",true,,7.1.0,Binary,Harbour Tools "
                                 "3.2,false,2019-11-04T16:42:07.250,Y-up,Feet,50,3,Jump,Harbour "
                                 "crane,Layout team,crane dock\r\n"))
        << rows;
    // The leading CRLF pins the damaged file to a whole row after the first; its 13 trailing
    // fields stay empty, keeping the 16 columns of the header.
    EXPECT_NE(rows.find("\r\ndamaged.mox,false,Corrupted or invalid file.,,,,,,,,,,,,,\r\n"),
              std::string::npos)
        << rows;
    // Exactly two rows follow the header, one per file.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2);
}

} // namespace
