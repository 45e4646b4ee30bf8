// moxconvert: copies a scene file into the other encoding, another version, or with its arrays
// compressed differently. The output appears only once it is complete.

#include "container/KMoxFile.h"
#include "container/KMoxWriterIdentity.h"
#include "core/KMoxHeaderInfo.h"
#include "platform/Platform.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace moxsdk_2012_0;

namespace
{

constexpr const char* kUsage =
    "Usage: moxconvert IN OUT [--ascii|--binary] [--file-version N] [--compress|--no-compress]\n"
    "\n"
    "Reads every file section of the scene file IN and writes OUT with IN's header extension\n"
    "(a fresh creation time), copying every field, value and block.\n"
    "\n"
    "  --ascii, --binary    encoding of OUT (default: that of IN)\n"
    "  --file-version N     version of OUT, for example 7100 (default: that of IN); versions\n"
    "                       other than 5800, 6100, 7100 and 7200 are mapped as the library\n"
    "                       writes them\n"
    "  --compress           compress large arrays of binary output (the default)\n"
    "  --no-compress        store arrays as they are\n"
    "  --help               show this text\n"
    "\n"
    "Binary input keeps every value's kind. ASCII input has only text: quoted text becomes a\n"
    "string, integer text a 32-bit integer (64-bit beyond 32 bits), other numbers doubles,\n"
    "other text a string, and arrays 32-bit, 64-bit integer or double arrays by content.\n"
    "An ASCII file holds one section, so binary sections are merged into it.\n"
    "\n"
    "OUT is written to a temporary file beside it and renamed into place only on success.\n"
    "Exit status: 0 on success, 1 on any failure (message on stderr; nothing is left at OUT).\n";

// The fields the writer makes afresh.
constexpr std::string_view kIdentificationFields[] = {"FileId", "Source", "CreationTime",
                                                      "Creator"};
constexpr std::string_view kStandardHeaderFields[] = {
    "MOXHeaderVersion",  "MOXVersion", "EncryptionType", "CurrentCameraResolution",
    "CreationTimeStamp", "Creator",    "OtherFlags"};

bool IsOneOf(std::string_view name, std::span<const std::string_view> names)
{
    for (const std::string_view n : names)
        if (n == name)
            return true;
    return false;
}

class Writer final : public KMoxWriterIdentity
{
public:
    explicit Writer(bool native) : native_(native) {}
    bool IsNativeWriter() const override { return native_; }

private:
    bool native_;
};

// One value as read, in the kind it is written again.
struct Value
{
    char code = 0;
    std::uint64_t bits = 0;
    std::string text;
    std::vector<std::uint8_t> elements;
    std::size_t count = 0;
};

template <typename T> bool ParseWhole(std::string_view text, T& value)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// The kind an unquoted ASCII number takes: I, L, D, or S when it is no number.
char InferKind(std::string_view text, std::int64_t& integer, double& real)
{
    if (ParseWhole(text, integer))
        return integer >= std::numeric_limits<std::int32_t>::min() &&
                       integer <= std::numeric_limits<std::int32_t>::max()
                   ? 'I'
                   : 'L';
    if (ParseWhole(text, real))
        return 'D';
    return 'S';
}

template <typename T> void StoreElements(Value& value, char code, std::span<const T> elements)
{
    value.code = code;
    value.count = elements.size();
    value.elements.resize(elements.size_bytes());
    if (!elements.empty())
        std::memcpy(value.elements.data(), elements.data(), elements.size_bytes());
}

template <typename T> void ReadArray(KMoxFile& in, Value& value, char code)
{
    std::span<const T> elements;
    in.NextArray(elements);
    StoreElements(value, code, elements);
}

void ReadAsciiArray(KMoxFile& in, Value& value)
{
    std::vector<std::string> texts;
    in.NextArrayTexts(texts);
    char code = 'i';
    std::vector<std::int64_t> integers(texts.size());
    std::vector<double> reals(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
    {
        const char kind = InferKind(texts[i], integers[i], reals[i]);
        if (kind == 'L' && code == 'i')
            code = 'l';
        else if (kind == 'D' || kind == 'S')
            code = 'd';
    }
    if (code == 'd')
    {
        for (std::size_t i = 0; i < texts.size(); ++i)
        {
            std::int64_t integer = 0;
            if (InferKind(texts[i], integer, reals[i]) != 'D')
                reals[i] = ParseWhole(texts[i], integer) ? static_cast<double>(integer) : 0.0;
        }
        StoreElements(value, 'd', std::span<const double>(reals));
    }
    else if (code == 'l')
        StoreElements(value, 'l', std::span<const std::int64_t>(integers));
    else
    {
        std::vector<std::int32_t> narrow(integers.begin(), integers.end());
        StoreElements(value, 'i', std::span<const std::int32_t>(narrow));
    }
}

Value ReadValue(KMoxFile& in)
{
    Value value;
    if (!in.IsBinary())
    {
        if (in.ValueType() == 'a')
        {
            ReadAsciiArray(in, value);
            return value;
        }
        const bool quoted = in.IsValueQuoted();
        value.text = in.NextString().Str();
        std::int64_t integer = 0;
        double real = 0.0;
        value.code = quoted ? 'S' : InferKind(value.text, integer, real);
        if (value.code == 'D')
            value.bits = std::bit_cast<std::uint64_t>(real);
        else if (value.code != 'S')
            value.bits = static_cast<std::uint64_t>(integer);
        return value;
    }
    value.code = in.ValueType();
    switch (value.code)
    {
    case 'C':
    case 'Z':
    case 'Y':
    case 'I':
    case 'L':
    // Floats keep their stored bits.
    case 'F':
    case 'D':
        value.bits = static_cast<std::uint64_t>(in.NextInt64());
        break;
    case 'S':
        value.text = in.NextString().Str();
        break;
    case 'R':
    {
        const std::span<const std::uint8_t> raw = in.NextRaw();
        value.elements.assign(raw.begin(), raw.end());
        break;
    }
    case 'b':
        ReadArray<bool>(in, value, 'b');
        break;
    case 'c':
        ReadArray<std::int8_t>(in, value, 'c');
        break;
    case 'h':
        ReadArray<std::int16_t>(in, value, 'h');
        break;
    case 'i':
        ReadArray<std::int32_t>(in, value, 'i');
        break;
    case 'l':
        ReadArray<std::int64_t>(in, value, 'l');
        break;
    case 'f':
        ReadArray<float>(in, value, 'f');
        break;
    case 'd':
        ReadArray<double>(in, value, 'd');
        break;
    default:
        value.code = 0;
        in.NextInt64();
        break;
    }
    return value;
}

template <typename T> bool WriteElements(KMoxFile& out, const Value& value)
{
    return out.WriteArray(static_cast<int>(value.count),
                          reinterpret_cast<const T*>(value.elements.data()));
}

bool WriteValue(KMoxFile& out, const Value& value)
{
    switch (value.code)
    {
    case 'C':
        return out.WriteChar(static_cast<char>(value.bits));
    case 'Z':
        return out.WriteByte(static_cast<std::int8_t>(value.bits));
    case 'Y':
        return out.WriteShort(static_cast<std::int16_t>(value.bits));
    case 'I':
        return out.WriteInt(static_cast<std::int32_t>(value.bits));
    case 'L':
        return out.WriteInt64(static_cast<std::int64_t>(value.bits));
    case 'F':
        return out.WriteFloat(std::bit_cast<float>(static_cast<std::uint32_t>(value.bits)));
    case 'D':
        return out.WriteDouble(std::bit_cast<double>(value.bits));
    case 'S':
        return out.WriteString(std::string_view(value.text));
    case 'R':
        return out.WriteRaw(value.elements.data(),
                            static_cast<std::int64_t>(value.elements.size()));
    case 'b':
        return WriteElements<bool>(out, value);
    case 'c':
        return WriteElements<std::int8_t>(out, value);
    case 'h':
        return WriteElements<std::int16_t>(out, value);
    case 'i':
        return WriteElements<std::int32_t>(out, value);
    case 'l':
        return WriteElements<std::int64_t>(out, value);
    case 'f':
        return WriteElements<float>(out, value);
    case 'd':
        return WriteElements<double>(out, value);
    default:
        return true;
    }
}

// A field instance kept in memory (the header extension's own extra fields).
struct Node
{
    std::string name;
    std::vector<Value> values;
    bool hasBlock = false;
    std::vector<Node> block;
};

struct Failure
{
    std::string text;
};

// Copies the current level of in to out, field by field in first-seen order, each field's
// instances in file order. skip names fields left out at this level.
bool CopyLevel(KMoxFile& in, KMoxFile& out, std::span<const std::string_view> skip,
               Failure& failure)
{
    for (int f = 0; f < in.FieldCount(); ++f)
    {
        const KString name = in.FieldName(f);
        if (IsOneOf(name.View(), skip))
            continue;
        for (int i = 0; i < in.FieldInstanceCountAt(f); ++i)
        {
            if (!in.BeginFieldAt(f, i))
            {
                failure.text = "field " + name.Str() + " cannot be read";
                return false;
            }
            out.BeginFieldWrite(name.View());
            for (int v = in.ValueCount(); v > 0; --v)
                WriteValue(out, ReadValue(in));
            if (in.HasBlock())
            {
                if (!in.EnterBlock())
                {
                    failure.text = "the block of field " + name.Str() + " cannot be read";
                    return false;
                }
                out.BeginBlockWrite();
                const bool ok = CopyLevel(in, out, {}, failure);
                in.LeaveBlock();
                if (!ok)
                    return false;
                out.EndBlockWrite();
            }
            if (!out.EndFieldWrite())
            {
                failure.text = out.LastErrorText().Str();
                return false;
            }
            in.EndField();
        }
    }
    return out.LastErrorCode() == -1 || (failure.text = out.LastErrorText().Str(), false);
}

std::vector<Node> CaptureLevel(KMoxFile& in, std::span<const std::string_view> skip)
{
    std::vector<Node> nodes;
    for (int f = 0; f < in.FieldCount(); ++f)
    {
        const KString name = in.FieldName(f);
        if (IsOneOf(name.View(), skip))
            continue;
        for (int i = 0; i < in.FieldInstanceCountAt(f); ++i)
        {
            if (!in.BeginFieldAt(f, i))
                continue;
            Node node;
            node.name = name.Str();
            for (int v = in.ValueCount(); v > 0; --v)
                node.values.push_back(ReadValue(in));
            if (in.HasBlock() && in.EnterBlock())
            {
                node.hasBlock = true;
                node.block = CaptureLevel(in, {});
                in.LeaveBlock();
            }
            in.EndField();
            nodes.push_back(std::move(node));
        }
    }
    return nodes;
}

bool WriteNodes(KMoxFile& out, const std::vector<Node>& nodes)
{
    for (const Node& node : nodes)
    {
        out.BeginFieldWrite(node.name);
        for (const Value& value : node.values)
            WriteValue(out, value);
        if (node.hasBlock)
        {
            out.BeginBlockWrite();
            WriteNodes(out, node.block);
            out.EndBlockWrite();
        }
        out.EndFieldWrite();
    }
    return out.LastErrorCode() == -1;
}

// Reads the header extension as usual and keeps whatever else its block holds.
class CapturingHeader final : public KMoxHeaderInfo
{
public:
    bool ReadMore(KMoxFile& file) override
    {
        extras = CaptureLevel(file, kStandardHeaderFields);
        return true;
    }
    std::vector<Node> extras;
};

std::string TemporaryPathBeside(const std::string& out)
{
    std::random_device random;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    return out + suffix;
}

// Where rename does not replace an existing file: the old file is moved aside first and put
// back when the new one cannot take its place. Empty text when the new file is in place, else
// why not.
std::string ReplaceThroughAside(const std::string& temporary, const std::string& out)
{
    const std::string cannot = "the finished file cannot be moved into place";
    const std::string aside = out + ".replaced";
    const platform::FileStat target = platform::StatFile(out);
    if (!target.exists || target.isDirectory || platform::StatFile(aside).exists ||
        !platform::RenameFile(out, aside))
        return cannot;
    if (!platform::RenameFile(temporary, out))
    {
        if (!platform::RenameFile(aside, out))
            return cannot + "; the old file is now " + aside;
        return cannot;
    }
    platform::RemoveFile(aside);
    return {};
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "moxconvert: %s\n", message.c_str());
    return 1;
}

struct Options
{
    std::string in, out;
    int encoding = -1; // -1 as the input, 0 ASCII, 1 binary
    int version = 0;
    bool compress = true;
};

// Empty text when the arguments are sound.
std::string ParseArguments(int argc, char** argv, Options& options, bool& help)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h")
            help = true;
        else if (arg == "--ascii")
            options.encoding = 0;
        else if (arg == "--binary")
            options.encoding = 1;
        else if (arg == "--compress")
            options.compress = true;
        else if (arg == "--no-compress")
            options.compress = false;
        else if (arg == "--file-version")
        {
            if (i + 1 >= argc || !ParseWhole(std::string_view(argv[i + 1]), options.version) ||
                options.version <= 0)
                return "--file-version needs a version number such as 7100";
            ++i;
        }
        else if (arg.starts_with("-") && arg.size() > 1)
            return "unknown option " + std::string(arg);
        else
            files.emplace_back(arg);
    }
    if (help)
        return {};
    if (files.size() != 2)
        return "expected IN and OUT";
    options.in = files[0];
    options.out = files[1];
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    if (const std::string problem = ParseArguments(argc, argv, options, help); !problem.empty())
        return Fail(problem + " (see moxconvert --help)");
    if (help)
    {
        std::fputs(kUsage, stdout);
        return 0;
    }

    KMoxFile in;
    in.SetArraysEnabled(true);
    CapturingHeader header;
    if (!platform::StatFile(options.in).exists)
        return Fail("cannot read " + options.in + ": no such file");
    // A part of the header that could not be read leaves an error behind an open that worked.
    if (!in.OpenRead(KString(options.in), false, false, &header) || in.LastErrorCode() != -1)
        return Fail("cannot read " + options.in + ": " + in.LastErrorText().Str());

    const bool binary = options.encoding < 0 ? in.IsBinary() : options.encoding == 1;
    KMoxHeaderInfo written = header;
    written.fileVersionToWrite = options.version > 0 ? options.version : in.FileVersion();
    const Writer writer(!header.customWriter);
    const std::string temporary = TemporaryPathBeside(options.out);

    Failure failure;
    bool ok = true;
    {
        KMoxFile out;
        out.SetCompressArrays(options.compress);
        ok = out.CreateWithHeader(KString(temporary), &writer, binary, false, &written,
                                  [&](KMoxFile& f) { return WriteNodes(f, header.extras); });
        if (!ok)
            failure.text = "cannot write " + options.out + ": " + out.LastErrorText().Str();
        const bool asciiIn = !in.IsBinary();
        for (int s = 0; ok && s < in.SectionCount(); ++s)
        {
            if (!in.OpenSection(s))
            {
                failure.text = "cannot read " + options.in + ": section " + std::to_string(s) +
                               ": " + in.LastErrorText().Str();
                ok = false;
                break;
            }
            if (s > 0 && binary && !out.BeginSection())
            {
                failure.text = "cannot write " + options.out + ": " + out.LastErrorText().Str();
                ok = false;
                break;
            }
            // ASCII input holds its header extension in its only section.
            std::vector<std::string_view> skip(std::begin(kIdentificationFields),
                                               std::end(kIdentificationFields));
            if (asciiIn && s == 0)
                skip.push_back("MOXHeaderExtension");
            if (!CopyLevel(in, out, skip, failure))
            {
                const bool writing = out.LastErrorCode() != -1;
                failure.text =
                    (writing ? "cannot write " + options.out : "cannot read " + options.in) + ": " +
                    (writing ? out.LastErrorText().Str() : failure.text);
                ok = false;
            }
            in.CloseSection();
        }
        out.Close();
        if (ok && out.LastErrorCode() != -1)
        {
            failure.text = "cannot write " + options.out + ": " + out.LastErrorText().Str();
            ok = false;
        }
    }
    in.Close();

    if (ok && !platform::RenameFile(temporary, options.out))
    {
        const std::string problem = ReplaceThroughAside(temporary, options.out);
        ok = problem.empty();
        if (!ok)
            failure.text = "cannot write " + options.out + ": " + problem;
    }
    if (!ok)
    {
        platform::RemoveFile(temporary);
        return Fail(failure.text);
    }
    return 0;
}
