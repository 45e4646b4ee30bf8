/*
 * Gives every tool the same command-line handling: Arguments yields the UTF-8 arguments after the
 * program name, Split sorts them into operands, options and the help and version flags, and
 * VersionLine and UsageError give the shared replies.
 */
#include "ToolArguments.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cstdio>

namespace moxtools
{

std::string VersionLine(const char* tool)
{
    // The version macro is joined to the literal at compile time, so it has to expand to a string
    // literal.
    return std::string(tool) + " (MOX tools) " MOX_TOOLS_VERSION "\n";
}

int UsageError(const char* tool, const std::string& problem)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", tool, problem.c_str(),
                 tool);
    return 2;
}

std::vector<std::string> Arguments(int argc, char** argv)
{
    std::vector<std::string> args = moxsdk_2012_0::platform::CommandLineUtf8(argc, argv);
    if (!args.empty())
        args.erase(args.begin());
    return args;
}

SplitArguments Split(const std::vector<std::string>& args,
                     const std::vector<std::string>& takingValue)
{
    SplitArguments split;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        // After "--" every argument is an operand, even "--help"; so is "-", whose length is below
        // 2.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-')
            split.operands.push_back(arg);
        else if (arg == "--")
            optionsEnded = true;
        else if (arg == "--help" || arg == "-h")
            split.help = true;
        else if (arg == "--version")
            split.version = true;
        else
        {
            ToolOption option{arg, {}, false};
            if (std::find(takingValue.begin(), takingValue.end(), arg) != takingValue.end() &&
                i + 1 < args.size())
            {
                // The next argument is taken as it is, even when it starts with '-'.
                option.value = args[++i];
                option.hasValue = true;
            }
            split.options.push_back(std::move(option));
        }
    }
    return split;
}

} // namespace moxtools
