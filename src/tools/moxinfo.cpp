// moxinfo: the information report of scene files, as the Explorer property page shows it.
// It opens every file read-only: a report never changes the file it describes.
#include "OrderedWork.h"
#include "ToolArguments.h"
#include "ToolInput.h"
#include "ToolOutput.h"
#include "ToolPassword.h"
#include "facts/GatherFileFacts.h"
#include "facts/InformationCsv.h"
#include "facts/InformationJson.h"
#include "facts/InformationReport.h"
#include "io/KMoxIOStatus.h"
#include "io/KMoxObjectManager.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace moxsdk_2012_0;

namespace
{
// The help text; main keeps its promises: an unreadable file makes the status 1 but the other
// files are still reported, and the closing line is left out with -q or when a single FILE operand
// is the only input.
constexpr const char* kUsage =
    "Usage: moxinfo [--raw | --json | --csv] [-j N] [--] FILE...\n"
    "       moxinfo [--json | --csv] [-j N] -r DIR...\n"
    "       moxinfo [--json | --csv] [-j N] [-0] --files-from LIST\n"
    "Prints what a MOX scene file holds: version, format, creator, axis, units, frame rate,\n"
    "content and takes. FILE - reads standard input. Files are only read, never changed.\n"
    "\n"
    "  --raw            print the report byte for byte as the property page holds it (CR LF\n"
    "                   line breaks); exactly one FILE\n"
    "  --json           print one JSON object per file, one per line (files that cannot be\n"
    "                   read too, with \"ok\": false and the error; a name that is not UTF-8\n"
    "                   shows U+FFFD in \"path\" and its bytes in base64 in \"pathBytes\")\n"
    "  --csv            print one header row, then one CSV row per file (RFC 4180): path, ok,\n"
    "                   error, version, format, creator, custom writer, creation time (ISO\n"
    "                   8601), up axis, unit, frame rate, take count, current take, title,\n"
    "                   author, keywords\n"
    "  -r, --recursive  take every regular .mox file below the given folders, in sorted\n"
    "                   order\n"
    "  --files-from LIST  take the files named in LIST, one per line (- reads the names from\n"
    "                   standard input)\n"
    "  -0, --null       the names in LIST end with a NUL byte, as find -print0 writes them\n"
    "  -j, --jobs N     read N files at a time (default: the number of processors); the\n"
    "                   output is the same, in the same order, whatever N\n"
    "  -q, --quiet      no closing line on standard error\n"
    "  --password-file FILE  open password-protected files with the password on the first\n"
    "                   line of FILE (default: the environment variable MOX_PASSWORD); a\n"
    "                   locked file is reported with code 9 and the facts of its header\n"
    "  --help           show this help\n"
    "  --version        show the version\n"
    "\n"
    "Exit status: 0 when every file was read, 1 when any file or folder could not be read or\n"
    "the output could not be written, 2 for a usage error. Each file that cannot be read is\n"
    "named on standard error with the reason. With several files a closing line on standard\n"
    "error says how many were read and how many could not be.\n";

// The form of each report; Text stays when none of --raw, --json and --csv is given, and
// ParseArguments refuses more than one of them.
enum class Output
{
    Text,
    Raw,
    Json,
    Csv,
};

struct Options
{
    Output output = Output::Text;
    bool recursive = false;
    std::vector<std::string> operands;
    std::string filesFrom; // empty: none
    bool nullSeparated = false;
    unsigned jobs = 0; // 0: one per processor
    bool quiet = false;
    std::string passwordFile; // empty: the environment
    // Filled in main by moxtools::ReadPassword before any file is read, and handed to every file's
    // FileFactsSource so that a locked file can be opened.
    std::string password;
};

// Compares the last four characters without regard to case, so "Scene.MOX" and even a bare ".mox"
// match, while "mox" (three characters) returns false at once and "scene.mox.bak" does not match;
// the unsigned char cast keeps tolower defined for bytes above 127.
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
    // found gathers paths over the whole walk and is sorted once at the end, so the order depends
    // neither on the listing order nor on pending being used as a stack.
    std::vector<std::string> found;
    std::vector<std::string> pending{root};
    // Turns false for any folder that cannot be listed, but the walk goes on with the other
    // folders, so the files it can reach are still returned.
    bool complete = true;
    while (!pending.empty())
    {
        const std::string folder = pending.back();
        pending.pop_back();
        std::vector<platform::DirectoryEntry> entries;
        if (!platform::ListDirectoryEntries(folder, entries))
        {
            std::fprintf(stderr, "moxinfo: %s: cannot read the folder\n", folder.c_str());
            complete = false;
            continue;
        }
        // A separator is added only when the folder does not already end in one: "scenes" gets the
        // platform separator before each name, while "scenes/" is kept as it is, so no doubled
        // separator appears.
        std::string prefix = folder;
        if (prefix.empty() || (prefix.back() != '/' && prefix.back() != platform::PathSeparator()))
            prefix += platform::PathSeparator();
        for (const platform::DirectoryEntry& entry : entries)
        {
            const std::string path = prefix + entry.name;
            bool directory = entry.kind == platform::EntryKind::Directory;
            bool regular = entry.kind == platform::EntryKind::Regular;
            // Only links and entries the listing does not describe are asked about: a folder
            // of thousands of scenes costs no call per file.
            if (entry.kind == platform::EntryKind::Unknown)
            {
                const platform::FileStat stat = platform::StatFile(path);
                // A link is never entered, even when it points at a folder.
                directory = stat.isDirectory && !stat.isLink;
                regular = stat.isRegular;
            }
            if (directory)
                pending.push_back(path);
            // Only regular files: a pipe named like a scene would wait for a writer forever.
            else if (regular && HasMoxExtension(entry.name))
                found.push_back(path);
        }
    }
    // Only this root's files are sorted and then appended, so the operands keep their order: every
    // file of the first DIR comes before any file of the second, even when the second's names sort
    // first.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    return complete;
}

// Returns the usage problem, empty when the arguments are sound; exits early for --help and
// --version through the flags.
std::string ParseArguments(const std::vector<std::string>& args, Options& options, bool& help,
                           bool& version)
{
    // The list names the options that take a value, so Split pairs each of them with its argument.
    const moxtools::SplitArguments split =
        moxtools::Split(args, {"-j", "--jobs", "--files-from", moxtools::kPasswordFileOption});
    help = split.help;
    version = split.version;
    options.operands = split.operands;
    // Counts every form option, repeats included: "--json --json" makes two and is refused below
    // just as "--json --csv" is.
    int forms = 0;
    for (const moxtools::ToolOption& option : split.options)
    {
        const std::string& name = option.name;
        if (name == "--raw")
            options.output = Output::Raw, ++forms;
        else if (name == "--json")
            options.output = Output::Json, ++forms;
        else if (name == "--csv")
            options.output = Output::Csv, ++forms;
        else if (name == "-r" || name == "--recursive")
            options.recursive = true;
        else if (name == "-0" || name == "--null")
            options.nullSeparated = true;
        else if (name == "-q" || name == "--quiet")
            options.quiet = true;
        else if (name == moxtools::kPasswordFileOption)
        {
            if (!option.hasValue)
                return name + " needs a FILE";
            options.passwordFile = option.value;
        }
        else if (name == "--files-from")
        {
            if (!option.hasValue)
                return "--files-from needs a LIST";
            options.filesFrom = option.value;
        }
        else if (name == "-j" || name == "--jobs" || name.starts_with("-j"))
        {
            const std::string text =
                name.size() > 2 && name[1] == 'j' ? name.substr(2) : option.value;
            unsigned jobs = 0;
            // from_chars refuses a sign, an empty text and a number too large for unsigned; the
            // end check refuses trailing text such as "4x", and zero is refused as well, so "-j 0"
            // is a usage error and does not mean the default.
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), jobs);
            if (text.empty() || ec != std::errc() || end != text.data() + text.size() || jobs == 0)
                return name + " needs a number of files to read at a time, 1 or more";
            options.jobs = jobs;
        }
        else
            return "unrecognized option '" + name + "'";
    }
    // Help and version skip the consistency checks below, so "--help --raw" still shows help; an
    // unknown option or a bad -j value found in the loop above is still an error.
    if (help || version)
        return {};
    if (forms > 1)
        return "--raw, --json and --csv exclude each other";
    const bool raw = options.output == Output::Raw;
    // --raw with a walk or a list gets the same message as a wrong operand count, since neither
    // gives exactly one FILE operand.
    if (raw && (options.recursive || !options.filesFrom.empty()))
        return "--raw takes exactly one FILE";
    if (options.nullSeparated && options.filesFrom.empty())
        return "-0 belongs to --files-from";
    // Operands and a list may be combined, with the operands coming first; only having neither is
    // an error.
    if (options.operands.empty() && options.filesFrom.empty())
        return options.recursive ? "no DIR given" : "no FILE given";
    if (raw && options.operands.size() != 1)
        return "--raw takes exactly one FILE";
    return {};
}

// The names in a list file (or on standard input), one per line or NUL-terminated.
bool ReadFileList(const Options& options, std::vector<std::string>& files)
{
    moxtools::ToolInput input;
    if (!input.Open(options.filesFrom, true))
    {
        std::fprintf(stderr, "moxinfo: %s: %s\n", options.filesFrom.c_str(),
                     input.Failure().c_str());
        return false;
    }
    // Only this byte splits names, so every other byte stays in them: with -0 a name may hold a
    // newline, and without -0 a carriage return before the newline stays part of the name.
    const char separator = options.nullSeparated ? '\0' : '\n';
    std::string name;
    for (const std::uint8_t byte : input.Bytes())
    {
        if (static_cast<char>(byte) != separator)
        {
            name.push_back(static_cast<char>(byte));
            continue;
        }
        // Empty names are dropped, so blank lines or two separators in a row add nothing: "a\n\nb"
        // gives a and b.
        if (!name.empty())
            files.push_back(name);
        name.clear();
    }
    // The last name counts even when no separator follows it.
    if (!name.empty())
        files.push_back(name);
    return true;
}

// The report of one FILE operand in the chosen form, with what standard error says of it.
// walked: the file was found by the walk of a folder, which took only regular files.
moxtools::WorkResult ReportFile(KMoxObjectManager& manager, const std::string& file,
                                const Options& options, bool several, bool walked)
{
    moxtools::WorkResult result;
    FileFactsSource source{file, true, nullptr, true, nullptr, options.password};
    source.picturePixels = false; // every form tells the picture's size only
    moxtools::ToolInput input;
    FileFacts facts;
    // A pipe or a device is read into memory first; a file the walk found is known to be
    // regular, and asking the system again would cost a call per file of a survey.
    if (!walked && moxtools::IsReadIntoMemory(file) && !input.Open(file))
    {
        facts.failureCode = static_cast<int>(KMoxImporterStatus::FileNotOpened);
        facts.failureText = KString(input.Failure());
    }
    else
    {
        // source.bytes points into input, which lives until this function returns and so outlasts
        // GatherFileFacts.
        if (input.InMemory())
            source.bytes = &input.Bytes();
        facts = GatherFileFacts(manager, source, true);
    }
    // ok feeds the count of unreadable files in main; err is the line main writes to standard
    // error for this file.
    result.ok = facts.opened;
    if (!facts.opened)
        result.err = "moxinfo: " + file + ": " + facts.failureText.Str() + "\n";

    switch (options.output)
    {
    // JSON and CSV give a record for every file, failed ones included, so each input has its line.
    case Output::Json:
        AppendInformationJsonLine(result.out, facts, file);
        result.out.push_back('\n');
        break;
    case Output::Csv:
        result.out = InformationCsvRow(facts, file).Str();
        break;
    // For a failed file, standard output stays empty and only its err line says why.
    case Output::Raw:
        if (facts.opened)
            result.out = InformationReportText(facts).Str();
        break;
    // With several files each report opens with "==> a.mox <==" and ends with a blank line; a lone
    // FILE gets the bare lines.
    case Output::Text:
        if (!facts.opened)
            break;
        if (several)
            result.out = "==> " + file + " <==\n";
        result.out += InformationReportLines(facts).Str();
        if (several)
            result.out += "\n";
        break;
    }
    return result;
}

// A count of 1 takes the first word and any other count the second: Counted(1, "file", "files")
// gives "1 file", and Counted(0, ...) gives "0 files".
std::string Counted(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    bool version = false;
    const std::string problem =
        ParseArguments(moxtools::Arguments(argc, argv), options, help, version);
    // A usage problem returns before the password is read or any output begins.
    if (!problem.empty())
        return moxtools::UsageError("moxinfo", problem);
    moxtools::BeginOutput();
    if (help || version)
        return moxtools::AnswerHelpOrVersion("moxinfo", kUsage, help);

    // The password is read once, before any folder or file, and a failure ends the run with 1
    // before anything is reported.
    if (std::string failure;
        !moxtools::ReadPassword(options.passwordFile, options.password, failure))
    {
        std::fprintf(stderr, "moxinfo: %s\n", failure.c_str());
        return 1;
    }
    // status collects folder failures, while files from the folders that could be read are still
    // reported.
    int status = 0;
    std::vector<std::string> files;
    if (options.recursive)
    {
        for (const std::string& folder : options.operands)
        {
            // An operand that StatFile does not see as a folder, a missing path included, is named
            // and skipped.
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
        // Plain operands are used as given, with no extension filter, so "-" and names of any kind
        // reach ReportFile.
        files = options.operands;
    }
    // Walked files take the first indices of files and list names are appended after them, so
    // index < walkedFiles marks exactly the files known to be regular.
    const std::size_t walkedFiles = options.recursive ? files.size() : 0;
    // An unreadable list ends the run at once, before any file, walked ones included, is reported.
    if (!options.filesFrom.empty() && !ReadFileList(options, files))
        return 1;

    // A walk or a list counts as several even when it yields one file or none, so headers and the
    // closing line appear; only a lone FILE operand goes without them.
    const bool several = files.size() > 1 || options.recursive || !options.filesFrom.empty();
    // The header goes out once, before any row, even when no file was found.
    if (options.output == Output::Csv)
        moxtools::Write(InformationCsvHeader().View());
    // hardware_concurrency may return 0 when it cannot tell, so at least one job is used.
    const unsigned jobs =
        options.jobs > 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    std::size_t failed = 0;
    // The first lambda builds a work function, with its own manager, for each worker; the second
    // receives each file's result, writes its report and its message, and counts failures.
    moxtools::RunInOrder(
        files.size(), jobs,
        [&]() -> std::function<moxtools::WorkResult(std::size_t)>
        {
            // One manager per thread: a manager's objects belong to one thread at a time.
            auto manager = std::shared_ptr<KMoxObjectManager>(KMoxObjectManager::Create(),
                                                              KMoxObjectManagerDeleter());
            return [&, manager](std::size_t index)
            {
                // When Create fails, every file this worker takes is reported as unreadable with
                // "Out of memory" and is not read.
                if (!manager)
                    return moxtools::WorkResult{
                        "", "moxinfo: " + files[index] + ": Out of memory\n", false};
                return ReportFile(*manager, files[index], options, several, index < walkedFiles);
            };
        },
        [&](moxtools::WorkResult&& result)
        {
            moxtools::Write(result.out);
            if (!result.err.empty())
                std::fputs(result.err.c_str(), stderr);
            if (!result.ok)
                ++failed;
        });
    // Any unreadable file makes the status 1; folder failures have already set it above.
    if (failed > 0)
        status = 1;
    // With 5 files of which 2 fail, this prints "moxinfo: 3 files read, 2 could not be read".
    if (several && !options.quiet)
        std::fprintf(stderr, "moxinfo: %s read, %s\n",
                     Counted(files.size() - failed, "file", "files").c_str(),
                     Counted(failed, "could not be read", "could not be read").c_str());
    // A failure to finish standard output makes the result 1 even when every file was read.
    if (!moxtools::FinishOutput("moxinfo"))
        return 1;
    return status;
}
