// A scene's thumbnail on a 1 MB and a 1 GB version-7.1 file that differ only in the bulk of
// their "Objects" block (the binary sample, whose scene information carries a 64 x 64 picture):
// - the library's road (facts gathered read-only, the picture fitted into 256 x 256): the 1 GB
//   file within 1.5 times the 1 MB time;
// - the moxthumb process as a desktop starts it (-s 128 IN OUT.png): the same ratio, medians of
//   many runs taken in turns.

#include "BenchFigures.h"
#include "BenchFiles.h"
#include "BenchRun.h"
#include "facts/GatherFileFacts.h"
#include "facts/ScaleThumbnail.h"
#include "io/KMoxObjectManager.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

using namespace moxsdk_2012_0;

namespace
{

constexpr int kRounds = 101;

std::string GrownSample(std::uint64_t bulkBytes, const char* name)
{
    const std::filesystem::path path = moxbench::TempDir() / name;
    if (std::filesystem::exists(path))
        return path.string();
    std::ifstream in(std::filesystem::path(MOX_BENCH_EXAMPLES_DIR) / "scene-v7-binary.mox",
                     std::ios::binary);
    const std::vector<std::uint8_t> sample(std::istreambuf_iterator<char>(in), {});
    if (!moxbench::WriteWithBulkObjects(sample, bulkBytes, path))
        return {};
    return path.string();
}

std::string SmallFile()
{
    return GrownSample(1ull << 20, "thumbnail-1MB.mox");
}
std::string LargeFile()
{
    return GrownSample(1ull << 30, "thumbnail-1GB.mox");
}

// The picture fitted into 256 x 256; an empty one when the file gives none.
SceneThumbnail Thumbnail(KMoxObjectManager& manager, const std::string& path)
{
    const FileFacts facts =
        GatherFileFacts(manager, FileFactsSource{path, true, nullptr, true}, true);
    return facts.thumbnail ? ScaleThumbnail(*facts.thumbnail, 256) : SceneThumbnail{};
}

void LibraryThumbnail(benchmark::State& state, const std::string& path)
{
    KMoxObjectManagerPtr manager(KMoxObjectManager::Create());
    if (path.empty() || !manager || Thumbnail(*manager, path).width != 64)
    {
        state.SkipWithError("the file could not be made or gives no 64 x 64 picture");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(Thumbnail(*manager, path).pixels.data());
}
void BM_LibraryThumbnail_1MB(benchmark::State& state)
{
    LibraryThumbnail(state, SmallFile());
}
void BM_LibraryThumbnail_1GB(benchmark::State& state)
{
    LibraryThumbnail(state, LargeFile());
}
// Medians of several runs: the other core's work makes single runs jump.
BENCHMARK(BM_LibraryThumbnail_1MB)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LibraryThumbnail_1GB)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Runs moxthumb -s 128 IN OUT; the milliseconds it took, or a negative number when it failed.
double Moxthumb(const std::string& in, const std::string& out)
{
    const moxbench::ProgramRun run = moxbench::RunProgram(MOX_MOXTHUMB, {"-s", "128", in, out});
    return run.ok ? run.milliseconds : -1;
}

using moxbench::Median;

// The two files take turns, so that a slow spell of the machine weighs on both alike.
void BM_MoxthumbProcess(benchmark::State& state)
{
    const std::string small = SmallFile();
    const std::string large = LargeFile();
    const std::string out = (moxbench::TempDir() / "thumbnail.png").string();
    if (small.empty() || large.empty())
    {
        state.SkipWithError("the files could not be made");
        return;
    }
    std::vector<double> one, big;
    for (auto _ : state)
    {
        for (int round = 0; round < kRounds; ++round)
        {
            const double a = Moxthumb(small, out);
            const double b = Moxthumb(large, out);
            if (a < 0 || b < 0)
            {
                state.SkipWithError("moxthumb failed");
                return;
            }
            one.push_back(a);
            big.push_back(b);
        }
    }
    state.counters["process_1MB_ms"] = Median(one);
    state.counters["process_1GB_ms"] = Median(big);
}
BENCHMARK(BM_MoxthumbProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

const bool kFigures = []
{
    moxbench::SetFigures(
        [](const moxbench::Results& r)
        {
            std::vector<std::string> lines;
            const auto at = [&](const char* name) { return moxbench::Find(r, name); };
            const auto* small = at("BM_LibraryThumbnail_1MB/repeats:5_median");
            const auto* large = at("BM_LibraryThumbnail_1GB/repeats:5_median");
            if (small && large)
            {
                lines.push_back(moxbench::Format("thumbnail through the facts, 1 MB file: %.1f us "
                                                 "per run (reference for the 1 GB file)",
                                                 small->realTime));
                lines.push_back(moxbench::Format("thumbnail through the facts, 1 GB file: %.1f us "
                                                 "per run, %.2f x 1 MB (at most 1.5 x)",
                                                 large->realTime,
                                                 large->realTime / small->realTime));
            }
            const auto* process = at("BM_MoxthumbProcess/iterations:1");
            if (process && process->counters.count("process_1MB_ms"))
            {
                const double one = process->counters.at("process_1MB_ms");
                const double big = process->counters.at("process_1GB_ms");
                lines.push_back(moxbench::Format("moxthumb -s 128, 1 MB file: %.2f ms median of %d "
                                                 "(reference for the 1 GB file)",
                                                 one, kRounds));
                lines.push_back(
                    moxbench::Format("moxthumb -s 128, 1 GB file: %.2f ms median of %d, "
                                     "%.2f x 1 MB (at most 1.5 x)",
                                     big, kRounds, big / one));
            }
            return lines;
        });
    return true;
}();

} // namespace
