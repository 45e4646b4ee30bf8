#include "ToolArguments.h"

#include "platform/Platform.h"

#include <cstdio>

namespace moxtools
{

std::string VersionLine(const char* tool)
{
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

} // namespace moxtools
