// moxinfo: the information report of scene files, as the Explorer property page shows it.
#include "InformationReport.h"
#include "io/KMoxObjectManager.h"
#include "platform/Platform.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace moxsdk_2012_0;

namespace
{
constexpr const char* kUsage =
    "Usage: moxinfo [--raw] FILE...\n"
    "Prints what a MOX scene file holds: version, format, creator, axis, units, frame rate,\n"
    "content and takes.\n"
    "\n"
    "  --raw      print the report byte for byte as the property page holds it (CR LF line\n"
    "             breaks); exactly one FILE\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "\n"
    "Exit status: 0 when every file was read, 1 when any file could not be read, 2 for a\n"
    "usage error.\n";

struct ManagerDeleter
{
    void operator()(KMoxObjectManager* manager) const
    {
        if (manager)
            manager->Destroy();
    }
};

std::string WithoutCarriageReturns(const KString& text)
{
    std::string out;
    out.reserve(text.Length());
    for (char c : text.View())
    {
        if (c != '\r')
            out.push_back(c);
    }
    return out;
}

bool WriteAll(const std::string& bytes)
{
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}
} // namespace

int main(int argc, char** argv)
{
    bool raw = false;
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--")
            optionsEnded = true;
        else if (!optionsEnded && (arg == "--help" || arg == "-h"))
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        else if (!optionsEnded && arg == "--version")
        {
            std::puts("moxinfo (MOX tools) 2012.0");
            return 0;
        }
        else if (!optionsEnded && arg == "--raw")
            raw = true;
        else if (!optionsEnded && arg.size() > 1 && arg[0] == '-')
        {
            std::fprintf(stderr, "moxinfo: unknown option '%s'\n%s", arg.c_str(), kUsage);
            return 2;
        }
        else
            files.push_back(arg);
    }
    if (files.empty() || (raw && files.size() != 1))
    {
        std::fputs(raw ? "moxinfo: --raw takes exactly one FILE\n" : "moxinfo: no FILE given\n",
                   stderr);
        std::fputs(kUsage, stderr);
        return 2;
    }

    platform::SetStdoutBinary();
    std::unique_ptr<KMoxObjectManager, ManagerDeleter> manager(KMoxObjectManager::Create());
    if (!manager)
    {
        std::fputs("moxinfo: out of memory\n", stderr);
        return 1;
    }

    int status = 0;
    for (const std::string& file : files)
    {
        const bool binary = IsBinaryFile(file);
        const InformationReport report = BuildInformationReportText(*manager, file, binary);
        if (!report.opened)
        {
            std::fprintf(stderr, "moxinfo: %s: %s\n", file.c_str(), report.failureText.Data());
            status = 1;
            continue;
        }
        if (raw)
        {
            WriteAll(std::string(report.text.View()));
            continue;
        }
        if (files.size() > 1)
            WriteAll("==> " + file + " <==\n");
        WriteAll(WithoutCarriageReturns(report.text));
        if (files.size() > 1)
            WriteAll("\n");
    }
    if (std::fflush(stdout) != 0)
    {
        std::fputs("moxinfo: cannot write the report\n", stderr);
        return 1;
    }
    return status;
}
