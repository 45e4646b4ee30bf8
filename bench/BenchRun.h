#pragma once
// Tools timed from outside, as a user runs them (POSIX only: the benchmarks run natively).

#include <string>
#include <vector>

namespace moxbench
{

// One run of a program the benchmarks time from outside.
struct ProgramRun
{
    bool ok = false; // started and exited with status 0
    double milliseconds = 0;
    double peakBytes = 0; // the child's largest resident size
};
// Runs `program` with `arguments`, its standard output going to `output` and its standard
// error to /dev/null, and waits for it.
ProgramRun RunProgram(const char* program, const std::vector<std::string>& arguments,
                      const char* output = "/dev/null");

// The median of the values (0 for none).
double Median(std::vector<double> values);

} // namespace moxbench
