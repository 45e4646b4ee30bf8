// moxdump: prints the field tree of every section of a scene file, as indented text or as one
// JSON object.

#include "ToolArguments.h"
#include "ToolInput.h"
#include "ToolOutput.h"
#include "ToolPassword.h"
#include "container/KMoxFile.h"
#include "tree/FieldDump.h"
#include "tree/HeaderFieldWalk.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace moxsdk_2012_0;

namespace
{

// Shown by --help; the "==> FILE <==" line it describes is added in DumpFile only without --json.
constexpr const char* kUsage =
    "Usage: moxdump [--json] [--password-file FILE] [--] FILE...\n"
    "\n"
    "Prints the field tree of the header extension and of every file section of each scene\n"
    "file FILE (- reads standard input). Files are only read, never changed.\n"
    "\n"
    "  --json      print one JSON object per file, one per line:\n"
    "              {\"format\":\"binary\"|\"ascii\",\"version\":N,\"bigEndian\":bool,\n"
    "               "
    "\"headerExtension\":[F,...],\"sections\":[{\"version\":N,\"fields\":[F,...]}]}\n"
    "              F is {\"name\":...,\"values\":[V,...]} plus \"block\":[F,...] when the field\n"
    "              instance has a nested block; V is [code, payload]. \"headerExtension\" is\n"
    "              the record before the first section of a binary file (an ASCII file keeps\n"
    "              it in its section); [] when there is none.\n"
    "  --password-file FILE  read password-protected files with the password on the first\n"
    "              line of FILE (default: the environment variable MOX_PASSWORD)\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "\n"
    "Without --json each field instance is one line: its name, then each value as its type\n"
    "code and value; a nested block follows indented. Long arrays are shortened there.\n"
    "Strings are shown as UTF-8 text; control bytes and bytes that are not UTF-8 as \\xNN.\n"
    "With several files each dump starts with a line \"==> FILE <==\".\n"
    "\n"
    "Exit status: 0 when every file was printed, 1 when any could not be read or the output\n"
    "could not be written (message on stderr), 2 for a usage error.\n";

// Dumps one file; false, with nothing of it printed, when it cannot be read whole.
bool DumpFile(const std::string& path, const std::string& password, bool json, bool several)
{
    // Names the file on standard error and gives false, so each failure is a single return.
    const auto fail = [&](const std::string& why)
    {
        std::fprintf(stderr, "moxdump: %s: %s\n", path.c_str(), why.c_str());
        return false;
    };
    moxtools::ToolInput input;
    if (!input.Open(path))
        return fail(input.Failure());

    // The header extension's record comes out after the file's head, which is known only once
    // the header is read: it is kept whole until then.
    std::string header;
    // The header extension is dumped into header, indented 2 for text and 0 for JSON, and joined
    // to out once the file's head is written.
    FieldDump headerDump(header, json, json ? 0 : 2);
    HeaderFieldWalk headerInfo(headerDump);
    KMoxFile file;
    // Read-only with arrays enabled so array values are shown; the password is set before the open
    // so a protected file can be read.
    file.SetArraysEnabled(true);
    file.SetReadOnly(true);
    file.SetPassword(password);
    // headerInfo walks the header extension during the open, filling header.
    if (!file.OpenReadOpened(&input.Stream(), KString(path), false, false, false, &headerInfo))
        return fail(file.LastErrorText().Str());
    // An ASCII file keeps its header extension in its section, where it is shown anyway.
    const bool showHeader = file.IsBinary() && headerInfo.Walked();

    std::string out;
    // Writes the text to standard output and empties it; a failed write is recorded by Write and
    // reported by FinishOutput in main, not here.
    const auto spill = [](std::string& text)
    {
        moxtools::Write(text);
        text.clear();
    };
    // The "==> FILE <==" line is for text only; each JSON object stands on its own line.
    if (several && !json)
        out += "==> " + path + " <==\n";
    if (json)
    {
        out += "{\"format\":";
        out += file.IsBinary() ? "\"binary\"" : "\"ascii\"";
        out += ",\"version\":" + std::to_string(file.FileVersion());
        out += ",\"bigEndian\":";
        out += file.IsBigEndian() ? "true" : "false";
        out += ",\"headerExtension\":[";
        if (showHeader)
            out += header;
        out += "],\"sections\":[";
    }
    else
    {
        out += "format: ";
        // Gives "binary, big-endian", "binary" or "ascii"; endianness is shown only for binary
        // files.
        out += file.IsBinary() ? (file.IsBigEndian() ? "binary, big-endian" : "binary") : "ascii";
        out += "\nversion: " + std::to_string(file.FileVersion()) + "\n";
        if (showHeader)
            out += "\nheader extension\n  MOXHeaderExtension: {\n" + header + "  }\n";
        out += "sections: " + std::to_string(file.SectionCount()) + "\n";
    }
    // header has been appended already, so its text is dropped before the sections.
    header.clear();
    for (int s = 0; s < file.SectionCount(); ++s)
    {
        // What is not yet written is dropped: a failed dump ends without a half-built tail.
        if (!file.OpenSection(s))
            return out.clear(),
                   fail("section " + std::to_string(s) + ": " + file.LastErrorText().Str());
        // Sections after the first are preceded by a comma: two give
        // [{"version":N,"fields":[...]},{...}].
        if (json)
            out += (s > 0 ? ",{\"version\":" : "{\"version\":") +
                   std::to_string(file.SectionVersion(s)) + ",\"fields\":[";
        else
            out += "\nsection " + std::to_string(s) + " (version " +
                   std::to_string(file.SectionVersion(s)) + ")\n";
        // The dump appends to out and is handed spill for writing it out; text fields start one
        // level in.
        FieldDump dump(out, json, json ? 0 : 1, spill);
        std::string error;
        if (!WalkFieldLevel(file, dump, error))
            return out.clear(), fail("section " + std::to_string(s) + ": " + error);
        if (json)
            out += "]}";
        file.CloseSection();
    }
    // JSON closes the sections list and the object, ending the line; text gets a blank line
    // between files only when there are several.
    out += json ? "]}\n" : (several ? "\n" : "");
    // Returns true even if this write fails: main learns of it from FinishOutput.
    spill(out);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Only --password-file takes the next argument as a value.
    const moxtools::SplitArguments args =
        moxtools::Split(moxtools::Arguments(argc, argv), {moxtools::kPasswordFileOption});
    bool json = false;
    std::string passwordFile;
    for (const moxtools::ToolOption& option : args.options)
    {
        // Options are checked before help, so "--help --bogus" is still a usage error.
        if (option.name == "--json")
            json = true;
        else if (option.name == moxtools::kPasswordFileOption && !option.hasValue)
            return moxtools::UsageError("moxdump", option.name + " needs a FILE");
        else if (option.name == moxtools::kPasswordFileOption)
            passwordFile = option.value;
        else
            return moxtools::UsageError("moxdump", "unrecognized option '" + option.name + "'");
    }
    const std::vector<std::string>& paths = args.operands;
    // Begun before the help text, which is written through Write.
    moxtools::BeginOutput();
    if (args.help || args.version)
        return moxtools::AnswerHelpOrVersion("moxdump", kUsage, args.help);
    // No operand is a usage error; standard input has to be named as "-".
    if (paths.empty())
        return moxtools::UsageError("moxdump", "no FILE given");

    std::string password, failure;
    // The password is read once and used for every file; an unset variable means none.
    if (!moxtools::ReadPassword(passwordFile, password, failure))
    {
        std::fprintf(stderr, "moxdump: %s\n", failure.c_str());
        return 1;
    }
    int status = 0;
    for (const std::string& path : paths)
    {
        // A failing file sets status 1 but the rest are still dumped.
        if (!DumpFile(path, password, json, paths.size() > 1))
            status = 1;
    }
    // A lost write makes the exit status 1 whatever the files gave.
    if (!moxtools::FinishOutput("moxdump"))
        return 1;
    return status;
}
