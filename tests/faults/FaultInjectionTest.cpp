// Every road that writes, run on real files in a child process whose file calls fail in turn:
// each write, seek, flush, truncation, rename, removal and close of a clean run is made to fail
// once, and from there on (a full disk). After each run the files must hold either the old
// content or the complete new one, and a road that did not finish must say so. The table of
// cases is printed at the end.

#include "facts/InformationReport.h"

#include "container/KMoxFile.h"
#include "core/KMoxHeaderInfo.h"
#include "io/KMoxObjectManager.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace moxsdk_2012_0;
namespace fs = std::filesystem;

namespace
{

constexpr std::array<const char*, 7> kKinds = {"write",  "seek",   "flush", "truncate",
                                               "rename", "remove", "close"};

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct Fault
{
    const char* kind = nullptr; // none: a clean run
    long at = 0;
    bool sticky = false;
    std::string also; // "kind:N": a call that fails in every run, the clean one included
};

struct ChildRun
{
    int exitCode = -1;
    std::string err;
    std::map<std::string, long> counts;
};

// Runs the program with the shim preloaded and the fault set.
ChildRun RunWithFault(const std::vector<std::string>& args, const Fault& fault,
                      const fs::path& scratch)
{
    const fs::path errPath = scratch / "child.err";
    const fs::path countsPath = scratch / "child.counts";
    fs::remove(countsPath);
    const pid_t child = fork();
    if (child == 0)
    {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int out = ::open("/dev/null", O_WRONLY);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::setenv("LD_PRELOAD", MOX_FAULT_SHIM, 1);
        ::setenv("MOX_FAULT_COUNTS", countsPath.c_str(), 1);
        if (!fault.also.empty())
            ::setenv("MOX_FAULT_ALSO", fault.also.c_str(), 1);
        if (fault.kind)
        {
            ::setenv("MOX_FAULT_OP", fault.kind, 1);
            ::setenv("MOX_FAULT_AT", std::to_string(fault.at).c_str(), 1);
            ::setenv("MOX_FAULT_STICKY", fault.sticky ? "1" : "0", 1);
        }
        // A sanitizer build wants its runtime first; the shim comes before it here.
        const char* asan = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS",
                 (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    ChildRun run;
    int status = 0;
    ::waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.err = ReadBytes(errPath);
    std::istringstream counts(ReadBytes(countsPath));
    std::string kind;
    long n = 0;
    while (counts >> kind >> n)
        run.counts[kind] = n;
    return run;
}

enum class Outcome
{
    Done,       // the road says it succeeded and the files hold the complete new content
    Refused,    // the road reports a failure and the files are as they were
    Displaced,  // reported: a rename worked and the next failed; the old file keeps its bytes
                // under the name it was moved aside to, beside the new content
    DataLost,   // neither the old nor the complete new content is where it belongs
    Unreported, // the files are not complete but the road says it succeeded
};

struct Tally
{
    long tried = 0, done = 0, refused = 0, displaced = 0, lost = 0, unreported = 0;
};
std::map<std::string, Tally> table;

void Record(const std::string& row, Outcome outcome)
{
    Tally& t = table[row];
    ++t.tried;
    switch (outcome)
    {
    case Outcome::Done:
        ++t.done;
        break;
    case Outcome::Refused:
        ++t.refused;
        break;
    case Outcome::Displaced:
        ++t.displaced;
        break;
    case Outcome::DataLost:
        ++t.lost;
        break;
    case Outcome::Unreported:
        ++t.unreported;
        break;
    }
}

class PrintTable : public ::testing::Environment
{
public:
    void TearDown() override
    {
        std::printf("\n%-52s %6s %6s %8s %10s %9s %10s\n", "road / failing call", "tried", "done",
                    "refused", "displaced", "data lost", "unreported");
        for (const auto& [row, t] : table)
            std::printf("%-52s %6ld %6ld %8ld %10ld %9ld %10ld\n", row.c_str(), t.tried, t.done,
                        t.refused, t.displaced, t.lost, t.unreported);
    }
};
const auto* const printer = ::testing::AddGlobalTestEnvironment(new PrintTable);

// One writing road: how to lay out its files, how to run it and how to judge the files after.
struct Road
{
    std::string name;
    std::function<void(const fs::path& dir)> setUp;
    std::function<std::vector<std::string>(const fs::path& dir)> command;
    // Given the exit code and the clean run's files, says what happened.
    std::function<Outcome(const fs::path& dir, const ChildRun& run)> judge;
    // Whether a refusal is told (the page keeps a failed summary append to itself).
    bool saysWhy = true;
    // A call that fails in every run ("kind:N"), as on a system whose rename never replaces.
    std::string also;
};

class FaultInjection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               (std::string("mox-faults-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "work");
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Work() const { return dir_ / "work"; }

    // The clean run first (it must succeed), then every call of every kind failing in turn.
    void RunEveryFault(const Road& road)
    {
        fs::remove_all(Work());
        fs::create_directories(Work());
        road.setUp(Work());
        const ChildRun clean =
            RunWithFault(road.command(Work()), Fault{nullptr, 0, false, road.also}, dir_);
        ASSERT_EQ(clean.exitCode, 0) << road.name << ": " << clean.err;
        ASSERT_FALSE(clean.counts.empty()) << "the shim was not loaded: " << clean.err;
        ASSERT_EQ(road.judge(Work(), clean), Outcome::Done) << road.name;
        for (const char* kind : kKinds)
        {
            const long calls = clean.counts.count(kind) ? clean.counts.at(kind) : 0;
            for (const bool sticky : {false, true})
            {
                const std::string row =
                    road.name + " / " + kind + (sticky ? " from then on" : " once");
                for (long at = 1; at <= calls; ++at)
                {
                    fs::remove_all(Work());
                    fs::create_directories(Work());
                    road.setUp(Work());
                    const ChildRun run = RunWithFault(road.command(Work()),
                                                      Fault{kind, at, sticky, road.also}, dir_);
                    const Outcome outcome = road.judge(Work(), run);
                    Record(row, outcome);
                    EXPECT_LT(run.exitCode, 4) << row << " at call " << at << ": " << run.err;
                    EXPECT_NE(outcome, Outcome::DataLost) << row << " at call " << at;
                    EXPECT_NE(outcome, Outcome::Unreported) << row << " at call " << at;
                    if ((outcome == Outcome::Refused || outcome == Outcome::Displaced) &&
                        road.saysWhy)
                    {
                        EXPECT_FALSE(run.err.empty()) << row << " at call " << at;
                    }
                }
            }
        }
    }

    fs::path dir_;
};

std::string Fixture(const std::string& name)
{
    return ReadBytes(fs::path(MOX_TEST_FIXTURE_DIR) / name);
}

std::string PageReport(const fs::path& path)
{
    KMoxObjectManager* manager = KMoxObjectManager::Create();
    const InformationReport report =
        BuildInformationReportText(*manager, path.string(), IsBinaryFile(path.string()));
    manager->Destroy();
    return std::string(report.text.View());
}

// The fields of a file as text, without what differs between two writings of it (the time
// of writing and what is made from it).
std::string FieldTree(const fs::path& path)
{
    const std::string moxdump = std::string(MOX_TOOL_DIR) + "/moxdump";
    const std::string command = moxdump + " '" + path.string() + "' 2>&1";
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    std::istringstream lines(text);
    std::string line, kept;
    for (; std::getline(lines, line);)
    {
        static const char* const kTimeFields[] = {
            "FileId:", "CreationTime:", "Year:",   "Month:",      "Day:",
            "Hour:",   "Minute:",       "Second:", "Millisecond:"};
        bool timeField = false;
        for (const char* f : kTimeFields)
            timeField = timeField || line.find(f) != std::string::npos;
        if (!timeField)
            kept += line + "\n";
    }
    return kept;
}

// A version-6.1 binary file without a summary: its reader appends one.
std::string Version6WithoutSummary(const fs::path& scratch)
{
    const fs::path path = scratch / "v6.mox";
    KMoxHeaderInfo header;
    header.fileVersionToWrite = 6100;
    {
        KMoxFile file;
        EXPECT_TRUE(file.CreateWithHeader(KString(path.string()), nullptr, true, false, &header));
        file.WriteIntField("Model", 1);
        file.BeginFieldWrite("Takes");
        file.BeginBlockWrite();
        file.WriteStringField("Current", "Walk");
        file.BeginFieldWrite("Take");
        file.WriteString("Walk");
        file.EndFieldWrite();
        file.EndBlockWrite();
        file.EndFieldWrite();
    }
    const std::string bytes = ReadBytes(path);
    fs::remove(path);
    return bytes;
}

// The page's road over a file its reader appends a summary to: the file keeps its bytes or
// gains the whole summary a clean reading gives it. The page itself reports nothing about it.
Road PageRoad(const std::string& name, const std::string& original)
{
    auto cleanAfter = std::make_shared<std::string>();
    auto cleanReport = std::make_shared<std::string>();
    return Road{"page " + name,
                [original](const fs::path& dir) { WriteBytes(dir / "scene.mox", original); },
                [](const fs::path& dir) -> std::vector<std::string> {
                    return {MOX_FAULT_DRIVER, "page", (dir / "scene.mox").string()};
                },
                [original, cleanAfter, cleanReport](const fs::path& dir, const ChildRun&)
                {
                    const fs::path path = dir / "scene.mox";
                    const std::string after = ReadBytes(path);
                    if (cleanAfter->empty())
                    {
                        *cleanAfter = after;
                        *cleanReport = PageReport(path);
                        return after.size() > original.size() ? Outcome::Done : Outcome::DataLost;
                    }
                    if (after == original)
                        return Outcome::Refused;
                    const bool complete = after.size() == cleanAfter->size() &&
                                          after.compare(0, original.size(), original) == 0 &&
                                          PageReport(path) == *cleanReport;
                    return complete ? Outcome::Done : Outcome::DataLost;
                },
                false,
                ""};
}

} // namespace

TEST_F(FaultInjection, SummaryAppendOfTheVersion5And6Readers)
{
    RunEveryFault(PageRoad("v5.8 sample", Fixture("scene-v58.mox")));
    RunEveryFault(PageRoad("v6.1 without summary", Version6WithoutSummary(dir_)));
}

TEST_F(FaultInjection, IdentificationAddedOnClose)
{
    const std::string original = Fixture("scene-v58.mox");
    auto cleanAfter = std::make_shared<std::string>();
    RunEveryFault(Road{"identification on close",
                       [&](const fs::path& dir) { WriteBytes(dir / "old.mox", original); },
                       [](const fs::path& dir) -> std::vector<std::string> {
                           return {MOX_FAULT_DRIVER, "identify", (dir / "old.mox").string()};
                       },
                       [&, cleanAfter](const fs::path& dir, const ChildRun& run)
                       {
                           const std::string after = ReadBytes(dir / "old.mox");
                           if (cleanAfter->empty())
                               *cleanAfter = after;
                           if (after == original)
                               return run.exitCode == 0 ? Outcome::Unreported : Outcome::Refused;
                           KMoxFile file;
                           const bool complete =
                               after.size() == cleanAfter->size() &&
                               after.size() > original.size() &&
                               file.OpenRead(KString((dir / "old.mox").string())) &&
                               !file.ReadStringField("Creator").IsEmpty();
                           if (!complete)
                               return Outcome::DataLost;
                           return run.exitCode == 0 ? Outcome::Done : Outcome::Refused;
                       },
                       true, ""});
}

TEST_F(FaultInjection, CommitTemporaryFile)
{
    const std::string oldBytes = Fixture("scene-v70.mox");
    const std::string newBytes = Fixture("scene-v71.mox");
    const struct
    {
        const char* name;
        bool targetExists;
        const char* also;
    } cases[] = {{"commit over a file", true, ""},
                 {"commit, rename never replaces", true, "rename:1"},
                 {"commit to a new name", false, ""}};
    for (const auto& c : cases)
    {
        const bool targetExists = c.targetExists;
        RunEveryFault(
            Road{c.name,
                 [&](const fs::path& dir)
                 {
                     if (targetExists)
                     {
                         WriteBytes(dir / "scene.mox", oldBytes);
                         fs::create_directories(dir / "scene.mxd");
                         WriteBytes(dir / "scene.mxd" / "old.bin", "old");
                     }
                     WriteBytes(dir / "scene.tmp", newBytes);
                 },
                 [](const fs::path& dir) -> std::vector<std::string> {
                     return {MOX_FAULT_DRIVER, "commit", (dir / "scene.mox").string()};
                 },
                 [&](const fs::path& dir, const ChildRun& run)
                 {
                     const bool hasTarget = fs::exists(dir / "scene.mox");
                     const std::string target = hasTarget ? ReadBytes(dir / "scene.mox") : "";
                     const std::string temporary =
                         fs::exists(dir / "scene.tmp") ? ReadBytes(dir / "scene.tmp") : "";
                     if (hasTarget && target == newBytes && !fs::exists(dir / "scene.tmp"))
                     {
                         // Done, or done but for the old companion folder, which is said.
                         const bool companionLeft = fs::exists(dir / "scene.mxd");
                         if (run.exitCode == 0)
                             return companionLeft ? Outcome::Unreported : Outcome::Done;
                         return companionLeft ? Outcome::Refused : Outcome::Unreported;
                     }
                     const bool untouched =
                         temporary == newBytes && (targetExists ? target == oldBytes : !hasTarget);
                     const bool displaced = targetExists && !hasTarget && temporary == newBytes &&
                                            ReadBytes(dir / "scene.mox.replaced") == oldBytes;
                     if (displaced)
                         return run.exitCode == 0 ? Outcome::Unreported : Outcome::Displaced;
                     if (!untouched)
                         return Outcome::DataLost;
                     return run.exitCode == 0 ? Outcome::Unreported : Outcome::Refused;
                 },
                 true, c.also});
    }
}

TEST_F(FaultInjection, Moxconvert)
{
    const std::string input = Fixture("scene-v71.mox");
    const std::string oldOutput = Fixture("scene-v70.mox");
    const std::string moxconvert = std::string(MOX_TOOL_DIR) + "/moxconvert";
    const struct
    {
        const char* name;
        bool outputExists;
        const char* also;
    } cases[] = {{"moxconvert over a file", true, ""},
                 {"moxconvert, rename never replaces", true, "rename:1"},
                 {"moxconvert to a new name", false, ""}};
    for (const auto& c : cases)
    {
        const bool outputExists = c.outputExists;
        auto cleanTree = std::make_shared<std::string>();
        RunEveryFault(
            Road{c.name,
                 [&](const fs::path& dir)
                 {
                     WriteBytes(dir / "in.mox", input);
                     if (outputExists)
                         WriteBytes(dir / "out.mox", oldOutput);
                 },
                 [moxconvert](const fs::path& dir) -> std::vector<std::string> {
                     return {moxconvert, "--ascii", (dir / "in.mox").string(),
                             (dir / "out.mox").string()};
                 },
                 [&, cleanTree](const fs::path& dir, const ChildRun& run)
                 {
                     if (ReadBytes(dir / "in.mox") != input)
                         return Outcome::DataLost;
                     // A spare copy of the old output that could not be removed may stay.
                     std::size_t files = 0;
                     for (const auto& entry : fs::directory_iterator(dir))
                         files += entry.path().extension() != ".replaced";
                     const bool hasOutput = fs::exists(dir / "out.mox");
                     if (run.exitCode == 0)
                     {
                         const std::string tree = hasOutput ? FieldTree(dir / "out.mox") : "";
                         if (cleanTree->empty())
                             *cleanTree = tree;
                         const bool complete = hasOutput && tree == *cleanTree && files == 2;
                         return complete ? Outcome::Done : Outcome::Unreported;
                     }
                     const bool untouched =
                         files == (outputExists ? 2u : 1u) &&
                         (outputExists ? ReadBytes(dir / "out.mox") == oldOutput : !hasOutput);
                     const bool displaced = outputExists && !hasOutput && files == 1 &&
                                            ReadBytes(dir / "out.mox.replaced") == oldOutput &&
                                            run.err.find("out.mox.replaced") != std::string::npos;
                     if (displaced)
                         return Outcome::Displaced;
                     return untouched ? Outcome::Refused : Outcome::DataLost;
                 },
                 true, c.also});
    }
}
