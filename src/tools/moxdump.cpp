// moxdump: prints the field tree of every section of a scene file, as indented text or as one
// JSON object.

#include "ToolArguments.h"
#include "ToolInput.h"
#include "ToolOutput.h"
#include "ToolPassword.h"
#include "container/KMoxBase64.h"
#include "container/KMoxFile.h"
#include "core/KMoxHeaderInfo.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace moxsdk_2012_0;

namespace
{

constexpr const char* kUsage =
    "Usage: moxdump [--json] [--password-file FILE] [--] FILE...\n"
    "\n"
    "Prints the field tree of the header extension and of every file section of each scene\n"
    "file FILE (- reads standard input). Files are only read, never changed.\n"
    "\n"
    "  --json      print one JSON object per file, one per line:\n"
    "              {\"format\":\"binary\"|\"ascii\",\"version\":N,\"bigEndian\":bool,\n"
    "               \"headerExtension\":[F,...],\"sections\":[{\"version\":N,\"fields\":[F,...]}]}\n"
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

// Text mode shows at most this many elements of an array.
constexpr std::size_t kTextArrayElements = 8;
// Output is handed to stdout in pieces of about this size.
constexpr std::size_t kOutputChunk = std::size_t{1} << 20;

class Output
{
public:
    // held: kept whole until taken, for text that must come out after what follows it.
    explicit Output(bool held = false) : held_(held) {}
    std::string& Text() { return text_; }
    // What is not yet written is dropped: a failed dump ends without a half-built tail.
    void Discard() { text_.clear(); }
    void Maybe()
    {
        if (!held_ && text_.size() >= kOutputChunk)
            Flush();
    }
    void Flush()
    {
        moxtools::Write(text_);
        text_.clear();
    }

private:
    std::string text_;
    bool held_;
};

// Length of the valid UTF-8 sequence at the start of text, 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view text)
{
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = b(0);
    std::size_t length = 0;
    std::uint32_t min = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, min = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, min = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, min = 0x10000;
    else
        return 0;
    if (text.size() < length)
        return 0;
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
    {
        if ((b(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (b(i) & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// A quoted string: valid UTF-8 as it is; quotes, backslashes and line breaks escaped; every
// other control byte and each byte that is not UTF-8 as \u00XX in JSON, as \xNN in text.
void AppendString(std::string& out, std::string_view text, bool json)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    while (!text.empty())
    {
        const unsigned char c = static_cast<unsigned char>(text.front());
        const std::size_t length = Utf8SequenceLength(text);
        if (length > 1)
        {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
            continue;
        }
        text.remove_prefix(1);
        if (c == '"' || c == '\\')
            (out += '\\') += static_cast<char>(c);
        else if (c == '\n')
            out += "\\n";
        else if (json && c == '\r')
            out += "\\r";
        else if (json && c == '\t')
            out += "\\t";
        else if (c < 0x20 || length == 0 || (!json && c == 0x7F))
        {
            out += json ? "\\u00" : "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        else
            out += static_cast<char>(c);
    }
    out += '"';
}

void AppendJsonString(std::string& out, std::string_view text)
{
    AppendString(out, text, true);
}

template <typename T> void AppendNumber(std::string& out, T value, bool json)
{
    if constexpr (std::is_floating_point_v<T>)
    {
        if (std::isnan(value) || std::isinf(value))
        {
            const char* word = std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
            out += json ? std::string("\"") + word + "\"" : std::string(word);
            return;
        }
    }
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

struct Printer
{
    KMoxFile& file;
    bool json;
    Output& output;
    std::string error;

    std::string& Out() { return output.Text(); }

    template <typename T> void Array(char code)
    {
        std::span<const T> elements;
        file.NextArray(elements);
        std::string& out = Out();
        if (json)
        {
            out += "[\"";
            out += code;
            out += "\",[";
        }
        else
        {
            out += code;
            out += "[" + std::to_string(elements.size()) + "] {";
        }
        const std::size_t shown =
            json ? elements.size() : std::min(elements.size(), kTextArrayElements);
        for (std::size_t i = 0; i < shown; ++i)
        {
            if (i > 0)
                out += json ? "," : ", ";
            if constexpr (std::is_same_v<T, bool>)
                out += elements[i] ? "true" : "false";
            else if constexpr (std::is_same_v<T, std::int8_t>)
                AppendNumber(out, static_cast<int>(elements[i]), json);
            else
                AppendNumber(out, elements[i], json);
            output.Maybe();
        }
        if (json)
            out += "]]";
        else
            out += shown < elements.size() ? ", ...}" : "}";
    }

    void Scalar(char code, const std::string& payload)
    {
        std::string& out = Out();
        if (json)
        {
            out += "[\"";
            out += code;
            out += "\",";
            out += payload;
            out += "]";
        }
        else
        {
            out += code;
            out += ' ';
            out += payload;
        }
    }

    void Text(char code, std::string_view text)
    {
        std::string payload;
        if (json)
            AppendJsonString(payload, text);
        else
            AppendString(payload, text, false);
        Scalar(code, payload);
    }

    template <typename T> void Number(char code, T value)
    {
        std::string payload;
        AppendNumber(payload, value, json);
        Scalar(code, payload);
    }

    void AsciiArray()
    {
        std::vector<std::string> elements;
        file.NextArrayTexts(elements);
        std::string& out = Out();
        out += json ? "[\"a\",[" : "a[" + std::to_string(elements.size()) + "] {";
        const std::size_t shown =
            json ? elements.size() : std::min(elements.size(), kTextArrayElements);
        for (std::size_t i = 0; i < shown; ++i)
        {
            if (i > 0)
                out += json ? "," : ", ";
            if (json)
                AppendJsonString(out, elements[i]);
            else
                out += elements[i];
            output.Maybe();
        }
        out += json ? "]]" : (shown < elements.size() ? ", ...}" : "}");
    }

    void Value()
    {
        const char code = file.ValueType();
        if (!file.IsBinary())
        {
            if (code == 'a')
                AsciiArray();
            else
                Text('S', file.NextString().View());
            return;
        }
        switch (code)
        {
        case 'C':
            return Text('C', std::string(1, static_cast<char>(file.NextInt64())));
        case 'Z':
            return Number('Z', static_cast<int>(static_cast<std::int8_t>(file.NextInt64())));
        case 'Y':
        case 'I':
        case 'L':
            return Number(code, file.NextInt64());
        // The stored bits, so that no conversion alters the value shown.
        case 'F':
            return Number('F', std::bit_cast<float>(static_cast<std::uint32_t>(file.NextInt64())));
        case 'D':
            return Number('D', std::bit_cast<double>(file.NextInt64()));
        case 'S':
            return Text('S', file.NextString().View());
        case 'R':
        {
            const std::span<const std::uint8_t> raw = file.NextRaw();
            const std::string text = EncodeBase64(raw);
            if (json)
                return Text('R', text);
            return Scalar('R', "[" + std::to_string(raw.size()) + "] " + text);
        }
        case 'b':
            return Array<bool>(code);
        case 'c':
            return Array<std::int8_t>(code);
        case 'h':
            return Array<std::int16_t>(code);
        case 'i':
            return Array<std::int32_t>(code);
        case 'l':
            return Array<std::int64_t>(code);
        case 'f':
            return Array<float>(code);
        case 'd':
            return Array<double>(code);
        default:
            file.NextInt64();
            return Text('?', "");
        }
    }

    // Prints every field instance of the current level; false on an unreadable block.
    bool Level(int depth)
    {
        bool firstInstance = true;
        for (int f = 0; f < file.FieldCount(); ++f)
        {
            const KString name = file.FieldName(f);
            const int instances = file.FieldInstanceCountAt(f);
            for (int i = 0; i < instances; ++i)
            {
                if (!file.BeginFieldAt(f, i))
                {
                    error = "field " + name.Str() + " cannot be read";
                    return false;
                }
                std::string& out = Out();
                if (json)
                {
                    out += firstInstance ? "{\"name\":" : ",{\"name\":";
                    AppendJsonString(out, name.View());
                    out += ",\"values\":[";
                }
                else
                {
                    out.append(static_cast<std::size_t>(depth) * 2, ' ');
                    out += name.View();
                    out += ':';
                }
                firstInstance = false;
                const int values = file.ValueCount();
                for (int v = 0; v < values; ++v)
                {
                    Out() += json ? (v > 0 ? "," : "") : (v > 0 ? ", " : " ");
                    Value();
                    output.Maybe();
                }
                if (json)
                    Out() += "]";
                if (file.HasBlock())
                {
                    if (!file.EnterBlock())
                    {
                        error = "the block of field " + name.Str() +
                                " cannot be read: " + file.LastErrorText().Str();
                        return false;
                    }
                    Out() += json ? ",\"block\":[" : " {\n";
                    const bool ok = Level(depth + 1);
                    file.LeaveBlock();
                    if (!ok)
                        return false;
                    if (json)
                        Out() += "]";
                    else
                        Out().append(static_cast<std::size_t>(depth) * 2, ' ') += "}";
                }
                Out() += json ? "}" : "\n";
                file.EndField();
                output.Maybe();
            }
        }
        return true;
    }
};

// Reads the header extension as usual and dumps its whole record on the way.
class DumpingHeader final : public KMoxHeaderInfo
{
public:
    explicit DumpingHeader(Printer& printer) : printer_(printer) {}
    bool ReadMore(KMoxFile& file) override
    {
        file.RewindLevel();
        dumped_ = printer_.Level(printer_.json ? 0 : 2);
        return true;
    }
    bool Dumped() const { return dumped_; }

private:
    Printer& printer_;
    bool dumped_ = false;
};

// Dumps one file; false, with nothing of it printed, when it cannot be read whole.
bool DumpFile(const std::string& path, const std::string& password, bool json, bool several)
{
    const auto fail = [&](const std::string& why)
    {
        std::fprintf(stderr, "moxdump: %s: %s\n", path.c_str(), why.c_str());
        return false;
    };
    moxtools::ToolInput input;
    if (!input.Open(path))
        return fail(input.Failure());

    Output header(true);
    KMoxFile file;
    file.SetArraysEnabled(true);
    file.SetReadOnly(true);
    file.SetPassword(password);
    Printer headerPrinter{file, json, header, {}};
    DumpingHeader headerInfo(headerPrinter);
    if (!file.OpenReadOpened(&input.Stream(), KString(path), false, false, false, &headerInfo))
        return fail(file.LastErrorText().Str());
    // An ASCII file keeps its header extension in its section, where it is shown anyway.
    const bool showHeader = file.IsBinary() && headerInfo.Dumped();

    Output output;
    Printer printer{file, json, output, {}};
    std::string& out = output.Text();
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
            out += header.Text();
        out += "],\"sections\":[";
    }
    else
    {
        out += "format: ";
        out += file.IsBinary() ? (file.IsBigEndian() ? "binary, big-endian" : "binary") : "ascii";
        out += "\nversion: " + std::to_string(file.FileVersion()) + "\n";
        if (showHeader)
            out += "\nheader extension\n  MOXHeaderExtension: {\n" + header.Text() + "  }\n";
        out += "sections: " + std::to_string(file.SectionCount()) + "\n";
    }
    header.Discard();
    for (int s = 0; s < file.SectionCount(); ++s)
    {
        if (!file.OpenSection(s))
            return output.Discard(),
                   fail("section " + std::to_string(s) + ": " + file.LastErrorText().Str());
        std::string& text = output.Text();
        if (json)
            text += (s > 0 ? ",{\"version\":" : "{\"version\":") +
                    std::to_string(file.SectionVersion(s)) + ",\"fields\":[";
        else
            text += "\nsection " + std::to_string(s) + " (version " +
                    std::to_string(file.SectionVersion(s)) + ")\n";
        if (!printer.Level(json ? 0 : 1))
            return output.Discard(), fail("section " + std::to_string(s) + ": " + printer.error);
        if (json)
            output.Text() += "]}";
        file.CloseSection();
    }
    output.Text() += json ? "]}\n" : (several ? "\n" : "");
    output.Flush();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const moxtools::SplitArguments args =
        moxtools::Split(moxtools::Arguments(argc, argv), {moxtools::kPasswordFileOption});
    bool json = false;
    std::string passwordFile;
    for (const moxtools::ToolOption& option : args.options)
    {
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
    moxtools::BeginOutput();
    if (args.help || args.version)
        return moxtools::AnswerHelpOrVersion("moxdump", kUsage, args.help);
    if (paths.empty())
        return moxtools::UsageError("moxdump", "no FILE given");

    std::string password, failure;
    if (!moxtools::ReadPassword(passwordFile, password, failure))
    {
        std::fprintf(stderr, "moxdump: %s\n", failure.c_str());
        return 1;
    }
    int status = 0;
    for (const std::string& path : paths)
    {
        if (!DumpFile(path, password, json, paths.size() > 1))
            status = 1;
    }
    if (!moxtools::FinishOutput("moxdump"))
        return 1;
    return status;
}
