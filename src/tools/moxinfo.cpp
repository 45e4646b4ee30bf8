// moxinfo: the information report of scene files, as the Explorer property page shows it.
// It opens every file read-only: a report never changes the file it describes.
#include "facts/InformationJson.h"
#include "facts/InformationReport.h"
#include "ToolArguments.h"
#include "ToolInput.h"
#include "ToolOutput.h"
#include "io/KMoxIOStatus.h"
#include "io/KMoxObjectManager.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace moxsdk_2012_0;

namespace
{
constexpr const char* kUsage =
    "Usage: moxinfo [--raw | --json] [--] FILE...\n"
    "       moxinfo [--json] -r DIR...\n"
    "Prints what a MOX scene file holds: version, format, creator, axis, units, frame rate,\n"
    "content and takes. FILE - reads standard input. Files are only read, never changed.\n"
    "\n"
    "  --raw            print the report byte for byte as the property page holds it (CR LF\n"
    "                   line breaks); exactly one FILE\n"
    "  --json           print one JSON object per file, one per line (files that cannot be\n"
    "                   read too, with \"ok\": false and the error; a name that is not UTF-8\n"
    "                   shows U+FFFD in \"path\" and its bytes in base64 in \"pathBytes\")\n"
    "  -r, --recursive  take every regular .mox file below the given folders, in sorted\n"
    "                   order\n"
    "  --help           show this help\n"
    "  --version        show the version\n"
    "\n"
    "Exit status: 0 when every file was read, 1 when any file or folder could not be read or\n"
    "the output could not be written, 2 for a usage error. Each file that cannot be read is\n"
    "named on standard error with the reason.\n";

enum class Output
{
    Text,
    Raw,
    Json
};

struct Options
{
    Output output = Output::Text;
    bool recursive = false;
    std::vector<std::string> operands;
};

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

bool HasMoxExtension(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string extension = name.substr(name.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".mox";
}

// Every regular .mox file below the folder, sorted. Linked folders are not entered: a link back up
// the tree would never end.
bool CollectMoxFiles(const std::string& root, std::vector<std::string>& files)
{
    std::vector<std::string> found;
    std::vector<std::string> pending{root};
    bool complete = true;
    while (!pending.empty())
    {
        const std::string folder = pending.back();
        pending.pop_back();
        std::vector<std::string> names;
        if (!platform::ListDirectory(folder, names))
        {
            std::fprintf(stderr, "moxinfo: %s: cannot read the folder\n", folder.c_str());
            complete = false;
            continue;
        }
        std::string prefix = folder;
        if (prefix.empty() || (prefix.back() != '/' && prefix.back() != platform::PathSeparator()))
            prefix += platform::PathSeparator();
        for (const std::string& name : names)
        {
            const std::string path = prefix + name;
            const platform::FileStat stat = platform::StatFile(path);
            if (stat.isDirectory)
            {
                if (!stat.isLink)
                    pending.push_back(path);
            }
            // Only regular files: a pipe named like a scene would wait for a writer forever.
            else if (stat.isRegular && HasMoxExtension(name))
            {
                found.push_back(path);
            }
        }
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    return complete;
}

// Returns the usage problem, empty when the arguments are sound; exits early for --help and
// --version through the flags.
std::string ParseArguments(const std::vector<std::string>& args, Options& options, bool& help,
                           bool& version)
{
    const moxtools::SplitArguments split = moxtools::Split(args);
    help = split.help;
    version = split.version;
    options.operands = split.operands;
    bool raw = false;
    bool json = false;
    for (const moxtools::ToolOption& option : split.options)
    {
        if (option.name == "--raw")
            raw = true;
        else if (option.name == "--json")
            json = true;
        else if (option.name == "-r" || option.name == "--recursive")
            options.recursive = true;
        else
            return "unrecognized option '" + option.name + "'";
    }
    if (help || version)
        return {};
    if (raw && json)
        return "--raw and --json exclude each other";
    if (raw && options.recursive)
        return "--raw takes exactly one FILE";
    options.output = raw ? Output::Raw : json ? Output::Json : Output::Text;
    if (options.operands.empty())
        return options.recursive ? "no DIR given" : "no FILE given";
    if (raw && options.operands.size() != 1)
        return "--raw takes exactly one FILE";
    return {};
}

// The report of one FILE operand, in the chosen form; false when the file could not be read.
bool ReportFile(KMoxObjectManager& manager, const std::string& file, const Options& options,
                bool several)
{
    FileFactsSource source{file, true, nullptr};
    moxtools::ToolInput input;
    bool binary = true;
    if (moxtools::IsReadIntoMemory(file))
    {
        if (!input.Open(file))
        {
            std::fprintf(stderr, "moxinfo: %s: %s\n", file.c_str(), input.Failure().c_str());
            if (options.output == Output::Json)
                moxtools::Write(std::string(FailedInformationJson(
                                    file, static_cast<int>(KMoxImporterStatus::FileNotOpened),
                                    KString(input.Failure()))
                                                .line.View()) +
                                "\n");
            return false;
        }
        source.bytes = &input.Bytes();
        char start[31] = {};
        std::copy_n(input.Bytes().begin(), std::min<std::size_t>(30, input.Bytes().size()), start);
        binary = IsBinaryFileStart(start);
    }
    else
    {
        binary = IsBinaryFile(file);
    }

    if (options.output == Output::Json)
    {
        const InformationJson json = BuildInformationJson(manager, source, binary);
        moxtools::Write(std::string(json.line.View()) + "\n");
        if (!json.opened)
            std::fprintf(stderr, "moxinfo: %s: %s\n", file.c_str(), json.failureText.Data());
        return json.opened;
    }
    const InformationReport report = BuildInformationReportText(manager, source, binary);
    if (!report.opened)
    {
        std::fprintf(stderr, "moxinfo: %s: %s\n", file.c_str(), report.failureText.Data());
        return false;
    }
    if (options.output == Output::Raw)
    {
        moxtools::Write(report.text.View());
        return true;
    }
    if (several)
        moxtools::Write("==> " + file + " <==\n");
    moxtools::Write(WithoutCarriageReturns(report.text));
    if (several)
        moxtools::Write("\n");
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    bool version = false;
    const std::string problem =
        ParseArguments(moxtools::Arguments(argc, argv), options, help, version);
    if (!problem.empty())
        return moxtools::UsageError("moxinfo", problem);
    moxtools::BeginOutput();
    if (help || version)
    {
        moxtools::Write(help ? std::string(kUsage) : moxtools::VersionLine("moxinfo"));
        return moxtools::FinishOutput("moxinfo") ? 0 : 1;
    }

    int status = 0;
    std::vector<std::string> files;
    if (options.recursive)
    {
        for (const std::string& folder : options.operands)
        {
            if (!platform::StatFile(folder).isDirectory)
            {
                std::fprintf(stderr, "moxinfo: %s: not a folder\n", folder.c_str());
                status = 1;
            }
            else if (!CollectMoxFiles(folder, files))
            {
                status = 1;
            }
        }
    }
    else
    {
        files = options.operands;
    }

    std::unique_ptr<KMoxObjectManager, ManagerDeleter> manager(KMoxObjectManager::Create());
    if (!manager)
    {
        std::fputs("moxinfo: out of memory\n", stderr);
        return 1;
    }
    const bool several = files.size() > 1 || options.recursive;
    for (const std::string& file : files)
    {
        if (!ReportFile(*manager, file, options, several))
            status = 1;
    }
    if (!moxtools::FinishOutput("moxinfo"))
        return 1;
    return status;
}
