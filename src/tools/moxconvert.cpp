// moxconvert: copies a scene file into the other encoding, another version, or with its arrays
// compressed differently. The output appears only once it is complete, and means what the
// input means: the report of OUT is the report of IN apart from how it was written.

#include "ToolArguments.h"
#include "ToolDestination.h"
#include "ToolInput.h"
#include "ToolOutput.h"
#include "ToolPassword.h"
#include "container/KMoxFile.h"
#include "container/KMoxWriterIdentity.h"
#include "core/KMoxHeaderInfo.h"
#include "io/KMoxObjectManager.h"
#include "readers/KMoxPropertyBlock.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace moxsdk_2012_0;

namespace
{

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

// The versions the writer keeps as they are.
constexpr int kWritableVersions[] = {5800, 6100, 7100, 7200};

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

// An ASCII value read as the kind a property entry asks for (see PropertyEntryValueKinds).
Value ReadTypedAsciiValue(KMoxFile& in, char kind)
{
    Value value;
    value.code = kind;
    switch (kind)
    {
    case 'Z':
    case 'Y':
    case 'I':
    case 'B':
        value.code = kind == 'B' ? 'I' : kind;
        value.bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(in.NextInt()));
        break;
    case 'L':
        value.bits = static_cast<std::uint64_t>(in.NextInt64());
        break;
    case 'F':
        value.bits = std::bit_cast<std::uint32_t>(in.NextFloat());
        break;
    case 'D':
        value.bits = std::bit_cast<std::uint64_t>(in.NextDouble());
        break;
    case 'T':
        value.bits = static_cast<std::uint64_t>(in.NextTime().Get());
        break;
    default:
        value.code = 'S';
        value.text = in.NextString().Str();
        break;
    }
    return value;
}

Value ReadValue(KMoxFile& in, char kind = 0)
{
    Value value;
    if (!in.IsBinary() && kind != 0 && in.ValueType() != 'a')
        return ReadTypedAsciiValue(in, kind);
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
    case 'T':
        return out.WriteTime(KTime(static_cast<std::int64_t>(value.bits)));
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

// What a level holds, as far as the typing of ASCII values goes.
enum class LevelKind
{
    Plain,
    PropertyBlock,              // "Properties70": entries with a label
    PropertyBlockWithoutLabels, // "Properties60"
    Blob,                       // the block of a blob entry: "BinaryData" holds raw bytes
};

struct CopyRules
{
    bool asciiIn = false;
    PropertyBlockDialect dialect = PropertyBlockDialect::Version7;
    // A 7.0 file keeps GlobalSettings inside Objects; 7.1 readers look for it at the top.
    bool moveGlobalSettingsUp = false;
};

LevelKind ChildKind(std::string_view name, bool blobEntry)
{
    if (blobEntry)
        return LevelKind::Blob;
    if (name == "Properties70")
        return LevelKind::PropertyBlock;
    if (name == "Properties60")
        return LevelKind::PropertyBlockWithoutLabels;
    return LevelKind::Plain;
}

// Copies the values of the current field instance; ASCII property entries are typed by their
// type name. Sets blobEntry when the entry's block holds a blob's bytes.
void CopyValues(KMoxFile& in, KMoxFile& out, std::string_view name, LevelKind kind,
                const CopyRules& rules, bool& blobEntry)
{
    blobEntry = false;
    const int count = in.ValueCount();
    const bool entry =
        (kind == LevelKind::PropertyBlock || kind == LevelKind::PropertyBlockWithoutLabels) &&
        name == (rules.dialect == PropertyBlockDialect::Version7 ? "P" : "Property");
    if (!rules.asciiIn || !entry)
    {
        // An ASCII blob's bytes are base64 text; binary files keep them as raw values.
        const bool blobBytes = rules.asciiIn && kind == LevelKind::Blob && name == "BinaryData";
        for (int v = 0; v < count; ++v)
        {
            if (blobBytes)
            {
                const std::span<const std::uint8_t> bytes = in.NextRaw();
                out.WriteRaw(bytes.data(), static_cast<std::int64_t>(bytes.size()));
            }
            else
                WriteValue(out, ReadValue(in));
        }
        return;
    }
    // Name, type name, label (only in "Properties70") and flag letters are strings.
    const int strings = kind == LevelKind::PropertyBlock ? 4 : 3;
    std::vector<std::string> head;
    for (int v = 0; v < count && v < strings; ++v)
    {
        head.push_back(in.NextString().Str());
        out.WriteString(std::string_view(head.back()));
    }
    std::string kinds;
    if (static_cast<int>(head.size()) == strings)
        kinds = PropertyEntryValueKinds(head[1], strings == 4 ? head[2] : std::string_view(),
                                        head[strings - 1], rules.dialect);
    blobEntry = kinds.find('B') != std::string::npos;
    for (int v = strings, k = 0; v < count; ++v, ++k)
        WriteValue(out, ReadValue(in, k < static_cast<int>(kinds.size()) ? kinds[k] : 0));
}

bool CopyLevel(KMoxFile& in, KMoxFile& out, std::span<const std::string_view> skip,
               const CopyRules& rules, LevelKind kind, Failure& failure, bool sectionTop = false,
               std::string_view only = {});

// Copies the GlobalSettings of every "Objects" instance at the current level to the top.
bool MoveGlobalSettingsUp(KMoxFile& in, KMoxFile& out, int objectsField, const CopyRules& rules,
                          Failure& failure)
{
    for (int i = 0; i < in.FieldInstanceCountAt(objectsField); ++i)
    {
        if (!in.BeginFieldAt(objectsField, i) || !in.HasBlock())
            continue;
        if (!in.EnterBlock())
        {
            failure.text = "the block of field Objects cannot be read";
            return false;
        }
        const bool ok =
            CopyLevel(in, out, {}, rules, LevelKind::Plain, failure, false, "GlobalSettings");
        in.LeaveBlock();
        if (!ok)
            return false;
    }
    return true;
}

// Copies the current level of in to out, field by field in first-seen order, each field's
// instances in file order. skip names fields left out at this level; only, when given, the one
// field copied.
bool CopyLevel(KMoxFile& in, KMoxFile& out, std::span<const std::string_view> skip,
               const CopyRules& rules, LevelKind kind, Failure& failure, bool sectionTop,
               std::string_view only)
{
    for (int f = 0; f < in.FieldCount(); ++f)
    {
        const KString name = in.FieldName(f);
        if (IsOneOf(name.View(), skip) || (!only.empty() && name.View() != only))
            continue;
        const bool objectsToMigrate =
            sectionTop && rules.moveGlobalSettingsUp && name.View() == "Objects";
        if (objectsToMigrate && !MoveGlobalSettingsUp(in, out, f, rules, failure))
            return false;
        for (int i = 0; i < in.FieldInstanceCountAt(f); ++i)
        {
            if (!in.BeginFieldAt(f, i))
            {
                failure.text = "field " + name.Str() + " cannot be read";
                return false;
            }
            out.BeginFieldWrite(name.View());
            bool blobEntry = false;
            CopyValues(in, out, name.View(), kind, rules, blobEntry);
            if (in.HasBlock())
            {
                if (!in.EnterBlock())
                {
                    failure.text = "the block of field " + name.Str() + " cannot be read";
                    return false;
                }
                out.BeginBlockWrite();
                constexpr std::string_view kMoved[] = {"GlobalSettings"};
                const bool ok =
                    CopyLevel(in, out,
                              objectsToMigrate ? std::span<const std::string_view>(kMoved)
                                               : std::span<const std::string_view>(),
                              rules, ChildKind(name.View(), blobEntry), failure);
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
    return out.LastError() == KMoxFileError::None ||
           (failure.text = out.LastErrorText().Str(), false);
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
    return out.LastError() == KMoxFileError::None;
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

int Fail(const std::string& message)
{
    std::fprintf(stderr, "moxconvert: %s\n", message.c_str());
    return 1;
}

enum class Encoding
{
    AsInput,
    Ascii,
    Binary,
};

struct Options
{
    std::string in, out;
    Encoding encoding = Encoding::AsInput;
    int version = 0; // 0: as the input
    bool compress = true;
    bool noClobber = false;
    bool encrypt = false;
    std::string passwordFile; // empty: the environment
};

// Empty text when the arguments are sound.
std::string ParseArguments(const std::vector<std::string>& args, Options& options, bool& help,
                           bool& version)
{
    const moxtools::SplitArguments split =
        moxtools::Split(args, {"--file-version", moxtools::kPasswordFileOption});
    help = split.help;
    version = split.version;
    const std::vector<std::string>& files = split.operands;
    for (const moxtools::ToolOption& option : split.options)
    {
        const std::string& name = option.name;
        if (name == "--ascii")
            options.encoding = Encoding::Ascii;
        else if (name == "--binary")
            options.encoding = Encoding::Binary;
        else if (name == "--compress")
            options.compress = true;
        else if (name == "--no-compress")
            options.compress = false;
        else if (name == "--no-clobber")
            options.noClobber = true;
        else if (name == "--encrypt")
            options.encrypt = true;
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
            if (!ParseWhole(std::string_view(option.value), options.version) ||
                std::find(std::begin(kWritableVersions), std::end(kWritableVersions),
                          options.version) == std::end(kWritableVersions))
                return "--file-version " + option.value +
                       ": the writer keeps only the versions 5800, 6100, 7100 and 7200";
        }
        else
            return "unrecognized option '" + name + "'";
    }
    if (help || version)
        return {};
    if (options.encrypt && options.encoding == Encoding::Ascii)
        return "--encrypt writes binary files only";
    if (files.size() != 2)
        return files.size() < 2 ? "expected IN and OUT" : "too many operands: expected IN and OUT";
    options.in = files[0];
    options.out = files[1];
    return {};
}

std::string VersionText(int version)
{
    return std::to_string(version / 1000) + "." + std::to_string(version % 1000 / 100);
}

// The version OUT gets when none is asked for: IN's when the writer keeps it, else the
// nearest kept version of the same major. A note says when it differs.
int VersionToWrite(int inVersion, int asked, std::string& note)
{
    if (asked > 0)
        return asked;
    for (const int kept : kWritableVersions)
        if (kept == inVersion)
            return inVersion;
    const int major = inVersion / 1000;
    const int chosen = major >= 7 ? (inVersion < 7100 ? 7100 : 7200) : major == 6 ? 6100 : 5800;
    note = "version " + VersionText(inVersion) + " is written as " + VersionText(chosen) +
           (major == 7 && inVersion < 7100
                ? ", with GlobalSettings moved out of Objects to where 7.1 readers look for it"
                : ", the nearest version the writer keeps");
    return chosen;
}

// Writes IN's content to path; false with the reason in failure.
bool Convert(KMoxFile& in, CapturingHeader& header, const Options& options,
             const std::string& password, int version, bool moveGlobalSettingsUp,
             const std::string& path, Failure& failure)
{
    const bool binary = options.encrypt || (options.encoding == Encoding::AsInput
                                                ? in.IsBinary()
                                                : options.encoding == Encoding::Binary);
    KMoxHeaderInfo written = header;
    written.fileVersionToWrite = version;
    const Writer writer(!header.customWriter);
    const std::string outName = options.out == "-" ? "standard output" : options.out;
    CopyRules rules;
    rules.asciiIn = !in.IsBinary();
    rules.dialect =
        in.FileVersion() >= 7000 ? PropertyBlockDialect::Version7 : PropertyBlockDialect::Version6;
    rules.moveGlobalSettingsUp = moveGlobalSettingsUp;

    KMoxFile out;
    out.SetCompressArrays(options.compress);
    if (options.encrypt)
        out.SetPassword(password);
    if (!out.CreateWithHeader(KString(path), &writer, binary, options.encrypt, &written,
                              [&](KMoxFile& f) { return WriteNodes(f, header.extras); }))
    {
        failure.text = "cannot write " + outName + ": " + out.LastErrorText().Str();
        return false;
    }
    for (int s = 0; s < in.SectionCount(); ++s)
    {
        if (!in.OpenSection(s))
        {
            failure.text = "cannot read " + options.in + ": section " + std::to_string(s) + ": " +
                           in.LastErrorText().Str();
            return false;
        }
        if (s > 0 && binary && !out.BeginSection())
        {
            failure.text = "cannot write " + outName + ": " + out.LastErrorText().Str();
            return false;
        }
        // ASCII input holds its header extension in its only section.
        std::vector<std::string_view> skip(std::begin(kIdentificationFields),
                                           std::end(kIdentificationFields));
        if (rules.asciiIn && s == 0)
            skip.push_back("MOXHeaderExtension");
        if (!CopyLevel(in, out, skip, rules, LevelKind::Plain, failure, s == 0))
        {
            const bool writing = out.LastError() != KMoxFileError::None;
            failure.text = (writing ? "cannot write " + outName : "cannot read " + options.in) +
                           ": " + (writing ? out.LastErrorText().Str() : failure.text);
            return false;
        }
        in.CloseSection();
    }
    out.Close();
    if (out.LastError() != KMoxFileError::None)
    {
        failure.text = "cannot write " + outName + ": " + out.LastErrorText().Str();
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    bool version = false;
    if (const std::string problem =
            ParseArguments(moxtools::Arguments(argc, argv), options, help, version);
        !problem.empty())
        return moxtools::UsageError("moxconvert", problem);
    moxtools::BeginOutput();
    if (help || version)
        return moxtools::AnswerHelpOrVersion("moxconvert", kUsage, help);

    std::string password;
    if (std::string failure; !moxtools::ReadPassword(options.passwordFile, password, failure))
        return Fail("cannot read the password: " + failure);
    if (options.encrypt && password.empty())
        return moxtools::UsageError("moxconvert", "--encrypt needs a password: --password-file "
                                                  "FILE or the environment variable MOX_PASSWORD");

    // Property entries are typed through the data types a manager registers.
    KMoxObjectManagerPtr manager(KMoxObjectManager::Create());
    moxtools::ToolInput input;
    if (!input.Open(options.in))
        return Fail("cannot read " + options.in + ": " + input.Failure());
    KMoxFile in;
    in.SetArraysEnabled(true);
    in.SetReadOnly(true);
    in.SetPassword(password);
    CapturingHeader header;
    // A part of the header that could not be read leaves an error behind an open that worked.
    if (!in.OpenReadOpened(&input.Stream(), KString(options.in), false, false, false, &header) ||
        in.LastError() != KMoxFileError::None)
        return Fail("cannot read " + options.in + ": " + in.LastErrorText().Str());

    std::string note;
    const int versionOut = VersionToWrite(in.FileVersion(), options.version, note);
    const bool moveGlobalSettingsUp =
        in.FileVersion() / 1000 == 7 && in.FileVersion() < 7100 && versionOut >= 7100;
    if (!note.empty())
        std::fprintf(stderr, "moxconvert: %s: %s\n", options.in.c_str(), note.c_str());
    if (in.IsEncrypted() && !options.encrypt)
        std::fprintf(stderr,
                     "moxconvert: %s: password-protected; OUT is written without a password "
                     "(--encrypt keeps one)\n",
                     options.in.c_str());
    if (options.encrypt && !header.extras.empty())
        std::fprintf(stderr,
                     "moxconvert: %s: the header extension is not enciphered: its further "
                     "fields (such as the scene information) stay readable without the "
                     "password\n",
                     options.in.c_str());

    moxtools::Destination where;
    if (const std::string problem =
            moxtools::PlanDestination(options.out, options.noClobber, "moxconvert", where);
        !problem.empty())
        return Fail("cannot write " + options.out + ": " + problem);
    std::string reason;
    if (!moxtools::CreateTemporary(where, reason))
        return Fail("cannot write " +
                    (where.toStdout ? std::string("standard output") : options.out) + ": " +
                    reason);

    Failure failure;
    bool ok = Convert(in, header, options, password, versionOut, moveGlobalSettingsUp,
                      where.temporary, failure);
    in.Close();

    if (ok)
    {
        if (const std::string problem = moxtools::CompleteDestination(where); !problem.empty())
        {
            ok = false;
            failure.text = "cannot write " + options.out + ": " + problem;
        }
    }
    moxtools::ReleaseTemporary(where, ok);
    const bool written = moxtools::FinishOutput("moxconvert");
    if (!ok)
        return Fail(failure.text);
    return written ? 0 : 1;
}
