// The moxinfo process on a 1 GB version-7.1 file against the same process printing its version
// (starting a process and loading the program is the floor): median of many runs, at most twice
// the floor and at most 20 ms. Beside it, the 1 MB file of the same header, and how much more
// memory the process reaches for the 1 GB file than for the 1 MB file.

#include "BenchFigures.h"
#include "BenchFiles.h"
#include "BenchRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{

constexpr int kRounds = 201;

using Run = moxbench::ProgramRun;

// Starts moxinfo with the arguments, its output going to `output`, and waits for it.
Run Moxinfo(const std::vector<std::string>& arguments, const char* output = "/dev/null")
{
    return moxbench::RunProgram(MOX_MOXINFO, arguments, output);
}

using moxbench::Median;

bool PrintsSampleReport(const std::string& path)
{
    const std::string output = (moxbench::TempDir() / "moxinfo-output.txt").string();
    if (!Moxinfo({"--raw", path}, output.c_str()).ok)
        return false;
    std::ifstream in(output, std::ios::binary);
    const std::string printed(std::istreambuf_iterator<char>(in), {});
    return printed == moxbench::SceneV71Report();
}

// The three kinds of run take turns, so that a slow spell of the machine weighs on all alike.
void BM_MoxinfoRawAgainstVersion(benchmark::State& state)
{
    const std::string small = moxbench::GrownSceneV71(1ull << 20, "moxinfo-1MB.mox");
    const std::string large = moxbench::GrownSceneV71(1ull << 30, "moxinfo-1GB.mox");
    if (small.empty() || large.empty() || !PrintsSampleReport(small) || !PrintsSampleReport(large))
    {
        state.SkipWithError("the files could not be made or moxinfo does not print the "
                            "sample's report for them");
        return;
    }
    std::vector<double> floor, rawSmall, rawLarge, peakSmall, peakLarge;
    for (auto _ : state)
    {
        for (int round = 0; round < kRounds; ++round)
        {
            const Run version = Moxinfo({"--version"});
            const Run one = Moxinfo({"--raw", small});
            const Run big = Moxinfo({"--raw", large});
            if (!version.ok || !one.ok || !big.ok)
            {
                state.SkipWithError("moxinfo failed");
                return;
            }
            floor.push_back(version.milliseconds);
            rawSmall.push_back(one.milliseconds);
            rawLarge.push_back(big.milliseconds);
            peakSmall.push_back(one.peakBytes);
            peakLarge.push_back(big.peakBytes);
        }
    }
    state.counters["floor_ms"] = Median(floor);
    state.counters["raw_1MB_ms"] = Median(rawSmall);
    state.counters["raw_1GB_ms"] = Median(rawLarge);
    state.counters["peak_1MB_bytes"] = Median(peakSmall);
    state.counters["peak_1GB_bytes"] = Median(peakLarge);
}
BENCHMARK(BM_MoxinfoRawAgainstVersion)->Iterations(1)->Unit(benchmark::kMillisecond);

const bool kFigures = []
{
    moxbench::SetFigures(
        [](const moxbench::Results& r)
        {
            std::vector<std::string> lines;
            const auto it = r.find("BM_MoxinfoRawAgainstVersion/iterations:1");
            if (it == r.end() || !it->second.counters.count("floor_ms"))
                return lines;
            const auto& c = it->second.counters;
            const double floor = c.at("floor_ms");
            lines.push_back(moxbench::Format("moxinfo --version (floor): %.2f ms median of %d "
                                             "(reference)",
                                             floor, kRounds));
            lines.push_back(moxbench::Format("moxinfo --raw, 1 GB file: %.2f ms median of %d "
                                             "(at most 2 x floor = %.2f ms and at most 20 ms)",
                                             c.at("raw_1GB_ms"), kRounds, 2 * floor));
            lines.push_back(moxbench::Format("moxinfo --raw, 1 MB file: %.2f ms median of %d "
                                             "(same as 1 GB)",
                                             c.at("raw_1MB_ms"), kRounds));
            lines.push_back(
                moxbench::Format("moxinfo peak memory, 1 GB file over 1 MB file: %+.0f KB "
                                 "(at most 8192 KB; 1 MB file: %.0f KB)",
                                 (c.at("peak_1GB_bytes") - c.at("peak_1MB_bytes")) / 1024.0,
                                 c.at("peak_1MB_bytes") / 1024.0));
            return lines;
        });
    return true;
}();

} // namespace
