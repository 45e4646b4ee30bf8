// How the three tools behave toward a script and its user: help, version, usage errors, the
// system's reasons, standard input, failed output, and reading that never writes.

#include "ToolTestSupport.h"

#include "MoxSceneFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tooltest;
using namespace moxtest;

namespace
{

// Fixture with no members of its own; each test gets a fresh scratch folder from ToolTest.
class ToolConduct : public ToolTest
{
};

// Removes every '\r', so the expected report matches whether the fixture file was stored with CRLF
// or LF line endings.
std::string WithoutCarriageReturns(std::string text)
{
    std::erase(text, '\r');
    return text;
}

TEST_F(ToolConduct, CommandsAndWhatTheyPrint)
{
    // Inputs for the error cases: a missing name, a folder whose name ends in .mox, a copy whose
    // name starts with a dash, and half of an ASCII scene.
    const std::string good = FixtureCopy("scene-v71.mox");
    const std::string missing = File("missing.mox");
    const std::string folder = File("folder.mox");
    fs::create_directory(folder);
    fs::copy_file(good, File("-dash.mox"));
    const std::string ascii = FixtureCopy("scene-v71-ascii.mox");
    const std::string cut = File("cut.mox");
    {
        const std::string text = ReadText(ascii);
        // Keeping only the first half of the text leaves the file cut partway, which the reader
        // must report as corrupted.
        std::ofstream(cut, std::ios::binary) << text.substr(0, text.size() / 2);
    }
    const std::string report = WithoutCarriageReturns(ReadText(Fixture("scene-v71.report")));
    // Prefix for the cases that name files relative to the scratch folder.
    const std::string cd = "cd " + Quote(dir_.string()) + " &&";

    // Each case pairs a tool and its arguments with the exact exit code and both streams it must
    // print.
    struct Case
    {
        std::string name;
        std::string tool;
        std::vector<std::string> args;
        Redirect redirect;
        int exitCode;
        std::string out; // a prefix when it ends with "..."
        std::string err;
    };
    std::vector<Case> cases;
    // The same cases run for all three tools; moxconvert's error text adds "cannot read " before
    // the name.
    for (const std::string tool : {"moxinfo", "moxdump", "moxconvert"})
    {
        const std::string hint = "Try '" + tool + " --help' for more information.\n";
        const std::string cannot = tool == "moxconvert" ? "cannot read " : "";
        // moxconvert also needs OUT, so with() appends an output path; the error then comes from
        // the input and not from a missing OUT.
        const std::vector<std::string> tail = tool == "moxconvert"
                                                  ? std::vector<std::string>{File("out.mox")}
                                                  : std::vector<std::string>{};
        const auto with = [&](std::vector<std::string> args)
        {
            args.insert(args.end(), tail.begin(), tail.end());
            return args;
        };
        // Help goes to standard output with code 0; only its start is checked.
        cases.push_back({"help", tool, {"--help"}, {}, 0, "Usage: " + tool + "...", ""});
        cases.push_back(
            {"version", tool, {"--version"}, {}, 0, tool + " (MOX tools) 2012.0\n", ""});
        cases.push_back({"unknown option",
                         tool,
                         with({"--zip", good}),
                         {},
                         2,
                         "",
                         tool + ": unrecognized option '--zip'\n" + hint});
        // Standard output goes to /dev/full, so every write fails; the tool must notice and exit 1
        // with the reason. Tool captures no standard output when output is redirected.
        cases.push_back({"help to a full device",
                         tool,
                         {"--help"},
                         {"", "/dev/full", ""},
                         1,
                         "",
                         tool + ": write error: No space left on device\n"});
        // Exit 1 and the system's reason text, with the name as it was given.
        cases.push_back({"missing file",
                         tool,
                         with({missing}),
                         {},
                         1,
                         "",
                         tool + ": " + cannot + missing + ": No such file or directory\n"});
        cases.push_back({"folder",
                         tool,
                         with({folder}),
                         {},
                         1,
                         "",
                         tool + ": " + cannot + folder + ": Is a directory\n"});
        // "--" makes "-dash.mox" a file name; moxinfo prints the same report as for scene-v71.mox
        // and for standard input, so the single-file text report holds no path, and moxconvert
        // prints nothing on success.
        cases.push_back({"-- ends the options",
                         tool,
                         with({"--", "-dash.mox"}),
                         {"", "", cd},
                         0,
                         tool == "moxinfo"   ? report
                         : tool == "moxdump" ? "format: binary..."
                                             : "",
                         ""});
    }
    // Cases for one tool each. Usage errors exit 2 with one line and a hint, reading errors exit
    // 1; a missing file in JSON still gets a record with ok false, and its message also goes to
    // standard error.
    const std::vector<Case> more = {
        {"standard input", "moxinfo", {"-"}, {good, "", ""}, 0, report, ""},
        {"standard input as JSON",
         "moxinfo",
         {"--json", "-"},
         {good, "", ""},
         0,
         R"({"path":"-","ok":true,...)",
         ""},
        {"report to a full device",
         "moxinfo",
         {good},
         {"", "/dev/full", ""},
         1,
         "",
         "moxinfo: write error: No space left on device\n"},
        {"missing file as JSON",
         "moxinfo",
         {"--json", missing},
         {},
         1,
         R"({"path":")" + missing +
             R"(","ok":false,"error":{"code":3,"text":"No such file or directory"},...)",
         "moxinfo: " + missing + ": No such file or directory\n"},
        {"ASCII file cut inside a block",
         "moxinfo",
         {cut},
         {},
         1,
         "",
         "moxinfo: " + cut + ": Corrupted or invalid file.\n"},
        {"usage error is one line and a hint",
         "moxinfo",
         {},
         {},
         2,
         "",
         "moxinfo: no FILE given\nTry 'moxinfo --help' for more information.\n"},
        {"standard input dumped",
         "moxdump",
         {"-"},
         {good, "", ""},
         0,
         "format: binary\nversion: 7100\n\nheader extension\n  MOXHeaderExtension: {\n...",
         ""},
        {"a version the writer does not keep",
         "moxconvert",
         {"--file-version", "7000", good, File("out.mox")},
         {},
         2,
         "",
         "moxconvert: --file-version 7000: the writer keeps only the versions 5800, 6100, 7100 "
         "and 7200\nTry 'moxconvert --help' for more information.\n"},
        {"IN and OUT missing",
         "moxconvert",
         {good},
         {},
         2,
         "",
         "moxconvert: expected IN and OUT\nTry 'moxconvert --help' for more information.\n"},
    };
    cases.insert(cases.end(), more.begin(), more.end());

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tool + ": " + c.name);
        const ToolRun run = Tool(c.tool, c.args, c.redirect);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // A trailing "..." marks a prefix: the three dots are cut off, so "Usage: moxinfo..."
        // checks only that the output begins with "Usage: moxinfo".
        if (c.out.ends_with("..."))
            EXPECT_TRUE(run.out.starts_with(c.out.substr(0, c.out.size() - 3))) << run.out;
        else
            EXPECT_EQ(run.out, c.out);
        // Standard error is compared in full in every case.
        EXPECT_EQ(run.err, c.err);
    }
}

TEST_F(ToolConduct, SeveralDumpsEachStartWithTheirName)
{
    // Copies keep the fixture names, so the headers below show the bare names given on the command
    // line.
    FixtureCopy("scene-v71.mox");
    FixtureCopy("scene-v58.mox");
    const ToolRun run = Tool("moxdump", {"scene-v71.mox", "scene-v58.mox"},
                             {"", "", "cd " + Quote(dir_.string()) + " &&"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The second dump starts with a header line naming the file, followed directly by its own
    // first line.
    const std::size_t second = run.out.find("==> scene-v58.mox <==\nformat: binary\n");
    EXPECT_NE(second, std::string::npos);
    // rfind from the header finds the last "\n\n" before it; it equals second - 2 only if the text
    // right before the header is a blank line.
    EXPECT_EQ(run.out.rfind("\n\n", second), second - 2) << "a blank line between dumps";
}

TEST_F(ToolConduct, DumpShowsUtf8AsTextAndEscapesTheRest)
{
    const std::string path = File("names.mox");
    // A binary scene whose Names field holds three strings: valid UTF-8, one with a tab, and one
    // with a lone 0xFF byte.
    WriteScene(path, {7100, Encoding::Binary, false, {}},
               [](moxsdk_2012_0::KMoxFile& f)
               {
                   f.BeginFieldWrite("Names");
                   f.WriteString("caf\xc3\xa9");
                   f.WriteString("tab\there");
                   f.WriteString("bad\xff");
                   f.EndFieldWrite();
               });
    const ToolRun run = Tool("moxdump", {path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Valid UTF-8 stays as text, while the tab and the byte that is not UTF-8 both become \x
    // escapes.
    EXPECT_NE(run.out.find("  Names: S \"caf\xc3\xa9\", S \"tab\\x09here\", S \"bad\\xff\"\n"),
              std::string::npos)
        << run.out;
}

TEST_F(ToolConduct, ReadingNeverWritesTheFile)
{
    // A writable version-6 binary file without a summary: the one kind the Explorer page's
    // road appends to.
    const std::string path = File("v6.mox");
    WriteScene(path, {6100, Encoding::Binary, false, {}},
               [](moxsdk_2012_0::KMoxFile& f) {
                   WriteTakes(f, std::nullopt, {{"Walk", "", std::nullopt}});
               });
    // The bytes before any run, compared after each run.
    const std::string original = ReadText(path);
    // The writable pass shows that no write happens even when one could; the read-only pass shows
    // that reading needs no write access.
    for (const bool readOnly : {false, true})
    {
        // fs::permissions replaces the whole mode by default: read-only gives read to everyone,
        // writable gives the owner read and write only.
        fs::permissions(path, readOnly ? fs::perms::owner_read | fs::perms::group_read |
                                             fs::perms::others_read
                                       : fs::perms::owner_read | fs::perms::owner_write);
        // Taken once per pass, after the mode change, and compared after each run.
        struct stat before
        {
        };
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        // Every reading path: text and JSON reports, a recursive survey of the whole scratch
        // folder, a dump and a conversion to another file; in the read-only pass the survey also
        // reads the copy.mox left by the first pass.
        const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
            {"moxinfo", {path}},
            {"moxinfo", {"--json", path}},
            {"moxinfo", {"-r", dir_.string()}},
            {"moxdump", {path}},
            {"moxconvert", {path, File("copy.mox")}},
        };
        for (const auto& [tool, args] : runs)
        {
            SCOPED_TRACE(tool + (readOnly ? " on a read-only file" : " on a writable file"));
            EXPECT_EQ(Tool(tool, args).exitCode, 0);
            EXPECT_EQ(ReadText(path), original);
            struct stat after
            {
            };
            ASSERT_EQ(::stat(path.c_str(), &after), 0);
            // Modification time is compared to the nanosecond, so even a write that put back the
            // same bytes would fail here.
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        }
    }
}

TEST_F(ToolConduct, RecursionReadsRegularFilesOnlyAndNamesThatAreNotUtf8)
{
    // A regular file, a file whose name is not UTF-8, and a FIFO, all ending in .mox.
    const std::string tree = File("tree");
    fs::create_directory(tree);
    fs::copy_file(Fixture("scene-v71.mox"), tree + "/good.mox");
    fs::copy_file(Fixture("scene-v71.mox"), tree + "/bad\xff.mox");
    ASSERT_EQ(::mkfifo((tree + "/pipe.mox").c_str(), 0600), 0);
    // Opening a FIFO for reading blocks until a writer comes, so timeout 20 ends the run if the
    // tool tries; exec makes timeout's status the exit code.
    const ToolRun run = Tool("moxinfo", {"--json", "-r", "tree"},
                             {"", "", "cd " + Quote(dir_.string()) + " && exec timeout 20"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Sorted by bytes: 0xFF after "g".
    const std::size_t good = run.out.find(R"({"path":"tree/good.mox","ok":true,)");
    // The JSON path shows a replacement sequence in place of the 0xFF byte, while pathBytes keeps
    // the raw name in encoded form; the file still reads as ok.
    const std::size_t bad =
        run.out.find("{\"path\":\"tree/bad\xef\xbf\xbd.mox\",\"pathBytes\":\"dHJlZS9iYWT/"
                     "Lm1veA==\",\"ok\":true,");
    EXPECT_NE(good, std::string::npos) << run.out;
    EXPECT_NE(bad, std::string::npos) << run.out;
    // The FIFO gets no record at all.
    EXPECT_EQ(run.out.find("pipe.mox"), std::string::npos);
    // Two lines, one JSON record for each regular file.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2);
}

} // namespace
