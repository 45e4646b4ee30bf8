/*
 * Starts a program with posix_spawn, its standard output sent to a file and its standard error
 * discarded. It then waits with wait4 for the exit status and peak resident size, and times the
 * whole span on the steady clock. Median picks the middle value of the sorted samples.
 */
#include "BenchRun.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace moxbench
{

ProgramRun RunProgram(const char* program, const std::vector<std::string>& arguments,
                      const char* output)
{
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv holds pointers into `words`, so `words` has to live until posix_spawn returns; the list
    // is ended by the null pointer pushed next.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ProgramRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid)
        {
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            // ru_maxrss is multiplied by 1024, so the code reads it as kilobytes.
            run.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
        }
    }
    // The time is taken even when the spawn or the wait fails, but `ok` then stays false.
    run.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // With an even count this takes the upper of the two middle values: {1, 2, 3, 4} gives 3.
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace moxbench
