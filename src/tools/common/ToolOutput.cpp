#include "ToolOutput.h"

#include "ToolArguments.h"

#include "platform/Platform.h"

#include <cerrno>
#include <cstdio>

namespace moxtools
{
namespace
{
int firstError = 0;
}

void BeginOutput()
{
    moxsdk_2012_0::platform::SetStdoutBinary();
    // Into a file or a pipe, a survey's output goes in large writes (the C library's default
    // made one system call per 4 KB); a terminal keeps its line buffering.
    // The buffer is given: glibc ignores the size asked for when it is to allocate one itself.
    static char buffer[std::size_t{1} << 16];
    if (!moxsdk_2012_0::platform::IsTerminal(stdout))
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

bool Write(std::string_view bytes)
{
    if (bytes.empty())
        return firstError == 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() && firstError == 0)
        firstError = errno ? errno : EIO;
    return firstError == 0;
}

bool FinishOutput(const char* tool)
{
    errno = 0;
    if (std::fflush(stdout) != 0 && firstError == 0)
        firstError = errno ? errno : EIO;
    if (std::ferror(stdout) && firstError == 0)
        firstError = EIO;
    if (std::fclose(stdout) != 0 && firstError == 0)
        firstError = errno ? errno : EIO;
    if (firstError == 0)
        return true;
    std::fprintf(stderr, "%s: write error: %s\n", tool,
                 moxsdk_2012_0::platform::ErrorText(firstError).c_str());
    return false;
}

int AnswerHelpOrVersion(const char* tool, std::string_view usage, bool help)
{
    Write(help ? usage : std::string_view(VersionLine(tool)));
    return FinishOutput(tool) ? 0 : 1;
}

} // namespace moxtools
