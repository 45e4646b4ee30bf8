#pragma once
// Shared main of the benchmark programs: runs the benchmarks (their table goes to standard
// error) and then prints each program's figures to standard output, one line each, as
// "name: measured (target)".

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace moxbench
{

struct Result
{
    double realTime = 0;  // in the benchmark's time unit
    std::string timeUnit; // "ns", "us", "ms" or "s"
    std::map<std::string, double> counters;
};

using Results = std::map<std::string, Result>;

// The named result, or null when that benchmark did not run.
inline const Result* Find(const Results& results, const char* name)
{
    const auto it = results.find(name);
    return it == results.end() ? nullptr : &it->second;
}

// printf-style text for a figure line.
template <typename... Args> std::string Format(const char* format, Args... args)
{
    char text[240];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Each program registers a function that turns the results into its figure lines.
void SetFigures(std::function<std::vector<std::string>(const Results&)> figures);

} // namespace moxbench
