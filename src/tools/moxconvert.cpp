// moxconvert: copies a scene file into the other encoding, another version, or with its arrays
// compressed differently. The output appears only once it is complete, and means what the
// input means: the report of OUT is the report of IN apart from how it was written.

#include "ToolArguments.h"
#include "ToolDestination.h"
#include "ToolInput.h"
#include "ToolOutput.h"
#include "ToolPassword.h"
#include "convert/SceneConversion.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using namespace moxsdk_2012_0;

namespace
{

// Written to standard output by AnswerHelpOrVersion for --help; the exit statuses it names come
// from Fail (1) and UsageError (2).
constexpr const char* kUsage =
    "Usage: moxconvert [OPTION]... [--] IN OUT\n"
    "\n"
    "Reads every file section of the scene file IN (- for standard input; IN is only read)\n"
    "and writes OUT (- for standard output) with IN's header extension (a fresh creation\n"
    "time), copying every field, value and block.\n"
    "\n"
    "  --ascii, --binary    encoding of OUT (default: that of IN)\n"
    "  --file-version N     version of OUT: 5800, 6100, 7100 or 7200 (default: that of IN\n"
    "                       when the writer keeps it, else the nearest one it keeps; a 7.0\n"
    "                       file becomes 7.1 with its GlobalSettings where 7.1 readers look)\n"
    "  --compress           compress large arrays of binary output (the default)\n"
    "  --no-compress        store arrays as they are\n"
    "  --no-clobber         refuse to replace an existing OUT\n"
    "  --encrypt            lock OUT with a password (binary only): everything after its\n"
    "                       header extension is enciphered\n"
    "  --password-file FILE the password is the first line of FILE (default: the environment\n"
    "                       variable MOX_PASSWORD); it opens a password-protected IN and\n"
    "                       locks OUT with --encrypt. It is never taken from the command line\n"
    "  --help               show this text\n"
    "  --version            show the version\n"
    "\n"
    "Binary input keeps every value's kind. ASCII input has only text: the values of property\n"
    "entries take the kinds their type name asks for; otherwise quoted text becomes a string,\n"
    "integer text a 32-bit integer (64-bit beyond 32 bits), other numbers doubles, other text\n"
    "a string, and arrays 32-bit, 64-bit integer or double arrays by content.\n"
    "An ASCII file holds one section, so binary sections are merged into it.\n"
    "\n"
    "OUT is written to a temporary file beside it and renamed into place only on success; it\n"
    "keeps the permissions of the file it replaces, and a link OUT keeps pointing at the new\n"
    "file. An OUT that is no regular file (a device, a pipe) is written to directly.\n"
    "Exit status: 0 on success, 1 on any failure (message on stderr; nothing is left at OUT),\n"
    "2 for a usage error.\n";

// Reports a failure found after the arguments were accepted; usage errors go through UsageError
// instead.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "moxconvert: %s\n", message.c_str());
    return 1;
}

struct Options
{
    std::string in, out;
    ConversionOptions conversion;
    // Passed to ConversionVersion, which picks the version actually written.
    int version = 0; // 0: as the input
    bool noClobber = false;
    std::string passwordFile; // empty: the environment
};

// Empty text when the arguments are sound.
std::string ParseArguments(const std::vector<std::string>& args, Options& options, bool& help,
                           bool& version)
{
    // Only these two options take the next argument as their value; every other option is a flag.
    const moxtools::SplitArguments split =
        moxtools::Split(args, {"--file-version", moxtools::kPasswordFileOption});
    help = split.help;
    version = split.version;
    const std::vector<std::string>& files = split.operands;
    // Options are applied in order, so a later one wins: "--ascii --binary" writes binary,
    // "--compress --no-compress" stores arrays as they are.
    for (const moxtools::ToolOption& option : split.options)
    {
        const std::string& name = option.name;
        if (name == "--ascii")
            options.conversion.encoding = ConversionEncoding::Ascii;
        else if (name == "--binary")
            options.conversion.encoding = ConversionEncoding::Binary;
        else if (name == "--compress")
            options.conversion.compress = true;
        else if (name == "--no-compress")
            options.conversion.compress = false;
        else if (name == "--no-clobber")
            options.noClobber = true;
        else if (name == "--encrypt")
            options.conversion.encrypt = true;
        else if (name == moxtools::kPasswordFileOption)
        {
            if (!option.hasValue)
                return name + " needs a FILE";
            options.passwordFile = option.value;
        }
        else if (name == "--file-version")
        {
            if (!option.hasValue)
                return "--file-version needs a version: 5800, 6100, 7100 or 7200";
            std::string_view text = option.value;
            // std::from_chars accepts no leading '+', so it is stripped: "+7100" parses as 7100.
            if (!text.empty() && text.front() == '+')
                text.remove_prefix(1);
            const char* end = text.data() + text.size();
            const auto parsed = std::from_chars(text.data(), end, options.version);
            // Trailing text such as "7100x" leaves ptr short of end, and a number too large for
            // int sets ec; both are refused.
            if (parsed.ec != std::errc() || parsed.ptr != end ||
                !IsWritableVersion(options.version))
                return "--file-version " + option.value + ": " + WritableVersionsRefusal();
        }
        else
            return "unrecognized option '" + name + "'";
    }
    // An unknown option is refused even beside --help, but the operand and --encrypt checks are
    // skipped, so "moxconvert --help" alone succeeds.
    if (help || version)
        return {};
    if (options.conversion.encrypt && options.conversion.encoding == ConversionEncoding::Ascii)
        return "--encrypt writes binary files only";
    // One operand gives "expected IN and OUT", three give the too-many message.
    if (files.size() != 2)
        return files.size() < 2 ? "expected IN and OUT" : "too many operands: expected IN and OUT";
    options.in = files[0];
    options.out = files[1];
    return {};
}

} // namespace

// Steps run in order: arguments, password, IN, plan of OUT, temporary file, conversion, putting
// OUT in place, then standard output closed.
int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    bool version = false;
    // Usage errors return 2 before BeginOutput, leaving standard output untouched.
    if (const std::string problem =
            ParseArguments(moxtools::Arguments(argc, argv), options, help, version);
        !problem.empty())
        return moxtools::UsageError("moxconvert", problem);
    // Must precede every Write, the help and version text included.
    moxtools::BeginOutput();
    if (help || version)
        return moxtools::AnswerHelpOrVersion("moxconvert", kUsage, help);

    std::string password;
    // An unreadable password file ends the run; an unset variable leaves the password empty, which
    // only --encrypt refuses.
    if (std::string failure; !moxtools::ReadPassword(options.passwordFile, password, failure))
        return Fail("cannot read the password: " + failure);
    // Exit 2 like other usage errors, though it can only be told once the password has been looked
    // for.
    if (options.conversion.encrypt && password.empty())
        return moxtools::UsageError("moxconvert", "--encrypt needs a password: --password-file "
                                                  "FILE or the environment variable MOX_PASSWORD");
    options.conversion.password = password;

    moxtools::ToolInput input;
    // input is opened once and lives to the end of main, past conversion.Close(), while conversion
    // works on input.Stream().
    if (!input.Open(options.in))
        return Fail("cannot read " + options.in + ": " + input.Failure());
    SceneConversion conversion;
    if (std::string failure; !conversion.Open(input.Stream(), options.in, password, failure))
        return Fail("cannot read " + options.in + ": " + failure);

    std::string note;
    // A note on a changed version is only a warning: the conversion goes on.
    const int versionOut = ConversionVersion(conversion.InputVersion(), options.version, note);
    if (!note.empty())
        std::fprintf(stderr, "moxconvert: %s: %s\n", options.in.c_str(), note.c_str());
    // This warning and the next go to standard error; neither stops the conversion.
    if (conversion.IsEncrypted() && !options.conversion.encrypt)
        std::fprintf(stderr,
                     "moxconvert: %s: password-protected; OUT is written without a password "
                     "(--encrypt keeps one)\n",
                     options.in.c_str());
    if (options.conversion.encrypt && conversion.HasHeaderExtras())
        std::fprintf(stderr,
                     "moxconvert: %s: the header extension is not enciphered: its further "
                     "fields (such as the scene information) stay readable without the "
                     "password\n",
                     options.in.c_str());

    moxtools::Destination where;
    // OUT is planned only after IN has opened, so an unreadable IN leaves nothing at OUT.
    if (const std::string problem =
            moxtools::PlanDestination(options.out, options.noClobber, "moxconvert", where);
        !problem.empty())
        return Fail("cannot write " + options.out + ": " + problem);
    std::string reason;
    // With "-" the message names standard output rather than the operand.
    if (!moxtools::CreateTemporary(where, reason))
        return Fail("cannot write " +
                    (where.toStdout ? std::string("standard output") : options.out) + ": " +
                    reason);

    std::string failure;
    // The conversion writes the temporary file; OUT is passed by its name, with "standard output"
    // for "-".
    bool ok =
        conversion.Write(where.temporary, options.out == "-" ? "standard output" : options.out,
                         options.conversion, versionOut, failure);
    conversion.Close();

    // Only a written temporary file is put in place; a failed one is left for ReleaseTemporary to
    // remove.
    if (ok)
    {
        if (const std::string problem = moxtools::CompleteDestination(where); !problem.empty())
        {
            ok = false;
            failure = "cannot write " + options.out + ": " + problem;
        }
    }
    // Runs on every path past CreateTemporary, success or not, so the temporary file is removed
    // after a failure or a copy and its guard ends.
    moxtools::ReleaseTemporary(where, ok);
    // Called even after a failure so standard output is flushed and closed; for OUT "-" this is
    // where a lost write surfaces.
    const bool written = moxtools::FinishOutput("moxconvert");
    // A conversion failure is reported first; a lost standard output alone gives 1 with
    // FinishOutput's message.
    if (!ok)
        return Fail(failure);
    return written ? 0 : 1;
}
