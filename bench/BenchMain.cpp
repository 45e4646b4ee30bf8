/*
 * Runs the benchmarks through a console reporter that also records each run's adjusted real time,
 * time unit and counters by benchmark name. It then passes that map to the function a program
 * stored with SetFigures and prints the returned lines to standard output, while the table and
 * errors go to standard error.
 */
#include "BenchFigures.h"

#include <cstdio>
#include <iostream>

namespace moxbench
{

namespace
{

// A function-local static, so a program's static initializer can call SetFigures before main,
// whatever order the translation units initialize in.
std::function<std::vector<std::string>(const Results&)>& Figures()
{
    static std::function<std::vector<std::string>(const Results&)> figures;
    return figures;
}

class Collector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            // A later run of the same name overwrites the earlier entry.
            Result& r = results[run.benchmark_name()];
            r.realTime = run.GetAdjustedRealTime();
            r.timeUnit = benchmark::GetTimeUnitString(run.time_unit);
            for (const auto& [name, counter] : run.counters)
                r.counters[name] = counter.value;
        }
    }
    Results results;
};

} // namespace

void SetFigures(std::function<std::vector<std::string>(const Results&)> figures)
{
    Figures() = std::move(figures);
}

} // namespace moxbench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    moxbench::Collector collector;
    collector.SetOutputStream(&std::cerr);
    collector.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    if (moxbench::Figures())
        for (const std::string& line : moxbench::Figures()(collector.results))
            std::printf("%s\n", line.c_str());
    return 0;
}
