// moxinfo surveying a tree of 10,000 small scene files (copies of the examples, in the page
// cache): files per second of `moxinfo --json -r` with one thread against a bare loop that
// opens, reads and closes every file (at least 0.33 of it), two threads against one (at least
// 1.7 on two cores), and how often moxinfo opens each file (once), counted with inotify.

#include "BenchFigures.h"
#include "BenchFiles.h"
#include "BenchRun.h"
#include "facts/InformationReport.h"
#include "io/KMoxObjectManager.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
namespace fs = std::filesystem;

constexpr int kFiles = 10000;
constexpr int kFolders = 20;

// Built by appending: GCC 12 at -O3 warns (wrongly) about "f" + std::to_string(...).
std::string Numbered(const char* prefix, int number, const char* suffix = "")
{
    std::string name = prefix;
    name += std::to_string(number);
    name += suffix;
    return name;
}

// The tree, made once; false when it cannot be.
bool MakeTree(const fs::path& root, std::vector<std::string>& files, int count = kFiles,
              int folders = kFolders)
{
    const fs::path examples = fs::path(MOX_BENCH_EXAMPLES_DIR);
    std::vector<fs::path> samples;
    for (const char* name :
         {"scene-v7-binary.mox", "scene-v7-ascii.mox", "scene-v6-summary.mox", "scene-v5.mox"})
        samples.push_back(examples / name);
    std::error_code error;
    for (int i = 0; i < count; ++i)
    {
        const fs::path folder = root / Numbered("f", i % folders);
        const fs::path file = folder / Numbered("s", i, ".mox");
        fs::create_directories(folder, error);
        if (!fs::exists(file))
            fs::copy_file(samples[static_cast<std::size_t>(i) % samples.size()], file, error);
        if (error)
            return false;
        files.push_back(file.string());
    }
    return true;
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Opens, reads and closes every file: what any survey must at least do.
double BareLoop(const std::vector<std::string>& files)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<char> buffer(1 << 16);
    for (const std::string& file : files)
    {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (!f)
            return -1;
        while (std::fread(buffer.data(), 1, buffer.size(), f) > 0)
        {
        }
        std::fclose(f);
    }
    return Seconds(start);
}

// Runs moxinfo --json -j JOBS -r ROOT; seconds, or -1 when it failed.
double Survey(const fs::path& root, int jobs)
{
    const moxbench::ProgramRun run = moxbench::RunProgram(
        MOX_MOXINFO, {"--json", "-q", "-j", std::to_string(jobs), "-r", root.string()});
    return run.ok ? run.milliseconds / 1000 : -1;
}

// Opens of files in the given folders while `run` runs, per file (inotify sees every open of a
// watched folder's files); -1 when the events could not be counted or `run` failed.
template <class Run> double OpensPerFile(const std::vector<fs::path>& folders, int files, Run run)
{
    const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watcher < 0)
        return -1;
    for (const fs::path& folder : folders)
        inotify_add_watch(watcher, folder.c_str(), IN_OPEN);
    const bool ran = run();
    long opens = 0;
    bool overflow = false;
    alignas(inotify_event) char buffer[1 << 16];
    for (;;)
    {
        const ssize_t n = read(watcher, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;)
        {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            overflow = overflow || (event->mask & IN_Q_OVERFLOW);
            if ((event->mask & IN_OPEN) && !(event->mask & IN_ISDIR))
                ++opens;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(watcher);
    return ran && !overflow ? static_cast<double>(opens) / files : -1;
}

double SurveyOpensPerFile(const fs::path& root)
{
    std::vector<fs::path> folders;
    for (int f = 0; f < kFolders; ++f)
        folders.push_back(root / Numbered("f", f));
    return OpensPerFile(folders, kFiles, [&] { return Survey(root, 1) >= 0; });
}

// The Explorer page's road (the file opened for update, a summary appended where one is
// missing) over copies of the examples of its own, since it may write them.
double PageOpensPerFile(const fs::path& folder)
{
    constexpr int kPageFiles = 400;
    std::vector<std::string> files;
    if (!MakeTree(folder, files, kPageFiles, 1))
        return -1;
    namespace sdk = moxsdk_2012_0;
    sdk::KMoxObjectManagerPtr manager(sdk::KMoxObjectManager::Create());
    if (!manager)
        return -1;
    return OpensPerFile(
        {folder / "f0"}, kPageFiles,
        [&]
        {
            for (const std::string& file : files)
            {
                sdk::FileFactsSource source{file};
                source.detectFormat = true;
                if (!sdk::BuildInformationReportText(*manager, source, false).opened)
                    return false;
            }
            return true;
        });
}

void BM_SurveyOfSmallFiles(benchmark::State& state)
{
    const fs::path root = moxbench::TempDir() / "survey";
    std::vector<std::string> files;
    if (!MakeTree(root, files))
    {
        state.SkipWithError("the tree could not be made");
        return;
    }
    BareLoop(files); // into the page cache
    double bare = 1e9, one = 1e9, two = 1e9;
    for (auto _ : state)
    {
        // Best of three each, taking turns, so that a slow spell weighs on all alike.
        for (int round = 0; round < 3; ++round)
        {
            const double b = BareLoop(files);
            const double j1 = Survey(root, 1);
            const double j2 = Survey(root, 2);
            if (b < 0 || j1 < 0 || j2 < 0)
            {
                state.SkipWithError("a survey failed");
                return;
            }
            bare = std::min(bare, b);
            one = std::min(one, j1);
            two = std::min(two, j2);
        }
    }
    state.counters["bare_files_per_s"] = kFiles / bare;
    state.counters["j1_files_per_s"] = kFiles / one;
    state.counters["j2_files_per_s"] = kFiles / two;
    state.counters["opens_per_file"] = SurveyOpensPerFile(root);
    state.counters["page_opens_per_file"] = PageOpensPerFile(moxbench::TempDir() / "page");
}
BENCHMARK(BM_SurveyOfSmallFiles)->Iterations(1)->Unit(benchmark::kSecond);

const bool kFigures = []
{
    moxbench::SetFigures(
        [](const moxbench::Results& r)
        {
            std::vector<std::string> lines;
            const moxbench::Result* result =
                moxbench::Find(r, "BM_SurveyOfSmallFiles/iterations:1");
            if (!result || !result->counters.count("j1_files_per_s"))
                return lines;
            const auto& c = result->counters;
            lines.push_back(moxbench::Format(
                "moxinfo --json -r, 10000 small files, -j 1 against a bare open/read/close "
                "loop: %.2f (%.0f against %.0f files/s; at least 0.33)",
                c.at("j1_files_per_s") / c.at("bare_files_per_s"), c.at("j1_files_per_s"),
                c.at("bare_files_per_s")));
            lines.push_back(moxbench::Format(
                "moxinfo --json -r, -j 2 against -j 1: %.2f (%.0f files/s; at least 1.7 on two "
                "cores)",
                c.at("j2_files_per_s") / c.at("j1_files_per_s"), c.at("j2_files_per_s")));
            lines.push_back(
                moxbench::Format("moxinfo opens per file: %.2f (1)", c.at("opens_per_file")));
            lines.push_back(moxbench::Format("Explorer page opens per file: %.2f (1)",
                                             c.at("page_opens_per_file")));
            return lines;
        });
    return true;
}();

} // namespace
