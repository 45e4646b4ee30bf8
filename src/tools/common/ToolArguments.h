#pragma once
// What every tool answers alike: its version line and its usage errors.

#include <string>
#include <vector>

namespace moxtools
{

// "TOOL (MOX tools) VERSION".
std::string VersionLine(const char* tool);

// Names the problem and where help is, in one line each, and gives the exit status of a
// usage error (2).
int UsageError(const char* tool, const std::string& problem);

// The program's arguments as UTF-8, without the program name.
std::vector<std::string> Arguments(int argc, char** argv);

struct ToolOption
{
    std::string name;
    std::string value; // only for the options that take one
    bool hasValue = false;
};

// The command line as every tool reads it: "--" ends the options, "-" and words that do not
// start with '-' are operands, --help (-h) and --version are answered alike. Options named in
// takingValue take the next argument as their value (hasValue false when there is none).
struct SplitArguments
{
    std::vector<std::string> operands;
    std::vector<ToolOption> options;
    bool help = false;
    bool version = false;
};
SplitArguments Split(const std::vector<std::string>& args,
                     const std::vector<std::string>& takingValue = {});

} // namespace moxtools
