/*
 * Converts an opened scene file into a new one, field by field, so that the encoding, array
 * compression, encryption and written version may differ from the input's. SceneConversion::Open
 * reads the input with a CapturingHeader, which keeps every non-standard field of the header
 * extension. Write then decides whether GlobalSettings must move and calls Convert. Convert
 * creates the output with the captured extras and, for each file section, copies the top level
 * through CopyLevel, leaving out the identification fields the writer makes afresh. Every value
 * passes through a Value from ReadValue to WriteValue; ASCII values get their kind from their text
 * or, for property entries, from the entry's type name.
 */
#include "convert/SceneConversion.h"

#include "container/KMoxFile.h"
#include "container/KMoxWriterIdentity.h"
#include "core/KMoxHeaderInfo.h"
#include "readers/KMoxPropertyBlock.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace moxsdk_2012_0
{

namespace
{

// The versions the writer keeps as they are.
constexpr int kWritableVersions[] = {5800, 6100, 7100, 7200};

// The fields the writer makes afresh.
constexpr std::string_view kIdentificationFields[] = {"FileId", "Source", "CreationTime",
                                                      "Creator"};
// The header extension fields that KMoxHeaderInfo reads for itself; CapturingHeader leaves them
// out, so only the other fields become extras to be written again.
constexpr std::string_view kStandardHeaderFields[] = {
    "MOXHeaderVersion",  "MOXVersion", "EncryptionType", "CurrentCameraResolution",
    "CreationTimeStamp", "Creator",    "OtherFlags"};

// Linear search; an empty list of names gives false.
bool IsOneOf(std::string_view name, std::span<const std::string_view> names)
{
    for (const std::string_view n : names)
        if (n == name)
            return true;
    return false;
}

// Tells the output file whether it is written as the native writer; Convert passes the opposite of
// the input header's customWriter.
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
    // The type letter the value is written with; 0 marks an unknown code, for which WriteValue
    // writes nothing.
    char code = 0;
    // Scalars as integer bits: integers sign-extended, floats through bit_cast (a float in the low
    // 32 bits).
    std::uint64_t bits = 0;
    std::string text;
    // The raw bytes of an array or raw value; for arrays, count holds the number of elements.
    std::vector<std::uint8_t> elements;
    std::size_t count = 0;
};

// from_chars takes no leading '+', so it is stripped first. The parse counts only when it uses the
// whole text, so "12x" and "" fail and "+42" gives 42.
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

// The elements are copied into value's own bytes; memcpy is skipped when there are none.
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

// The array's kind is widened over all its texts. Any D or S makes the whole array d; an L turns i
// into l but never replaces d. For example, {"1","5000000000"} gives l and {"1","2.5"} gives d.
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
        // A second pass is needed because InferKind sets no real for integer texts. Integers are
        // converted to double and non-numbers become 0.0, so {"1","x"} gives {1.0, 0.0}.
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
        // Narrowing keeps every value here, since no element fell outside the int32 range.
        std::vector<std::int32_t> narrow(integers.begin(), integers.end());
        StoreElements(value, 'i', std::span<const std::int32_t>(narrow));
    }
}

// An ASCII value read as the kind a property entry asks for (see PropertyEntryValueKinds).
Value ReadTypedAsciiValue(KMoxFile& in, char kind)
{
    // The value gets the kind the property entry asks for, whatever its text looks like.
    Value value;
    value.code = kind;
    switch (kind)
    {
    case 'Z':
    case 'Y':
    case 'I':
    case 'B':
        // A 'B' entry is read as an int and written as I.
        value.code = kind == 'B' ? 'I' : kind;
        // Sign-extended through int64, so the narrowing casts in WriteValue give back the same
        // number.
        value.bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(in.NextInt()));
        break;
    case 'L':
        value.bits = static_cast<std::uint64_t>(in.NextInt64());
        break;
    case 'F':
        // Only the float's 32 bits are kept; WriteValue casts back to uint32 before bit_cast.
        value.bits = std::bit_cast<std::uint32_t>(in.NextFloat());
        break;
    case 'D':
        value.bits = std::bit_cast<std::uint64_t>(in.NextDouble());
        break;
    case 'T':
        value.bits = static_cast<std::uint64_t>(in.NextTime().Get());
        break;
    default:
        // Any other kind letter falls back to a string.
        value.code = 'S';
        value.text = in.NextString().Str();
        break;
    }
    return value;
}

// Three paths: ASCII with a requested kind (arrays excepted), ASCII without one, and binary by its
// stored type code. A kind of 0 means no request.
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
    // The integer codes are read through NextInt64 as well; WriteValue narrows them back by their
    // code.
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
    // The value of an unknown code is still consumed, and code 0 makes WriteValue skip it.
    default:
        value.code = 0;
        in.NextInt64();
        break;
    }
    return value;
}

// Treats the stored bytes as count elements of T.
template <typename T> bool WriteElements(KMoxFile& out, const Value& value)
{
    return out.WriteArray(static_cast<int>(value.count),
                          reinterpret_cast<const T*>(value.elements.data()));
}

// Gives the writer's result for the value; code 0 writes nothing and gives true.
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
    // Tells an empty block apart from no block at all.
    bool hasBlock = false;
    std::vector<Node> block;
};

struct Failure
{
    // The reason set by the step that failed.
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
    // Turns on the typing of ASCII property entries by their type name.
    bool asciiIn = false;
    // Picks the entry field name: "P" for Version7, "Property" otherwise.
    PropertyBlockDialect dialect = PropertyBlockDialect::Version7;
    // A 7.0 file keeps GlobalSettings inside Objects; 7.1 readers look for it at the top.
    bool moveGlobalSettingsUp = false;
};

LevelKind ChildKind(std::string_view name, bool blobEntry)
{
    // A blob entry's block counts as Blob whatever the field's name is.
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
    // Reset first, so a field that is no entry never reports a blob.
    blobEntry = false;
    const int count = in.ValueCount();
    const bool entry =
        (kind == LevelKind::PropertyBlock || kind == LevelKind::PropertyBlockWithoutLabels) &&
        name == (rules.dialect == PropertyBlockDialect::Version7 ? "P" : "Property");
    // Binary input, and every field that is no property entry, is copied value by value without
    // typing.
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
    // One kind letter for each value after the head strings. It is computed only when every head
    // string is present; otherwise the values are read untyped.
    std::string kinds;
    if (static_cast<int>(head.size()) == strings)
        kinds = PropertyEntryValueKinds(head[1], strings == 4 ? head[2] : std::string_view(),
                                        head[strings - 1], rules.dialect);
    // A 'B' kind marks a blob entry: its block is copied as LevelKind::Blob, so BinaryData goes
    // out as raw bytes.
    blobEntry = kinds.find('B') != std::string::npos;
    // Values beyond the kinds string are read untyped.
    for (int v = strings, k = 0; v < count; ++v, ++k)
        WriteValue(out, ReadValue(in, k < static_cast<int>(kinds.size()) ? kinds[k] : 0));
}

// Declared ahead because MoveGlobalSettingsUp and CopyLevel call each other.
bool CopyLevel(KMoxFile& in, KMoxFile& out, std::span<const std::string_view> skip,
               const CopyRules& rules, LevelKind kind, Failure& failure, bool sectionTop = false,
               std::string_view only = {});

// Copies the GlobalSettings of every "Objects" instance at the current level to the top.
bool MoveGlobalSettingsUp(KMoxFile& in, KMoxFile& out, int objectsField, const CopyRules& rules,
                          Failure& failure)
{
    // Objects instances without a block are passed over. The GlobalSettings found are written at
    // the current output level, before the Objects field itself.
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
        // The input block is left before ok is checked, so the input's level is restored on
        // failure too.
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
        // Fields named in skip, and every field other than only when only is given, are left out
        // with all their instances.
        if (IsOneOf(name.View(), skip) || (!only.empty() && name.View() != only))
            continue;
        const bool objectsToMigrate =
            sectionTop && rules.moveGlobalSettingsUp && name.View() == "Objects";
        // Runs before any Objects instance is written, so the moved GlobalSettings come ahead of
        // Objects in the output.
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
                // Inside a migrated Objects block GlobalSettings is skipped, since it has already
                // been written at the top.
                constexpr std::string_view kMoved[] = {"GlobalSettings"};
                const bool ok =
                    CopyLevel(in, out,
                              objectsToMigrate ? std::span<const std::string_view>(kMoved)
                                               : std::span<const std::string_view>(),
                              rules, ChildKind(name.View(), blobEntry), failure);
                // Left before ok is checked, as in MoveGlobalSettingsUp; EndBlockWrite runs only
                // after a successful copy.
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
            // Ends the input field only after its block has been left.
            in.EndField();
        }
    }
    // Write errors not checked along the way surface here. The comma expression stores the
    // writer's text and yields false.
    return out.LastError() == KMoxFileError::None ||
           (failure.text = out.LastErrorText().Str(), false);
}

// Unlike CopyLevel, an instance or block that cannot be read is skipped without failing. skip
// applies only at this level, since nested levels pass none.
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

// Nodes go out in captured order. Write errors, including those of nested calls, are seen only
// through LastError at the end.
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
    // Captures the rest of the header extension's block; returning true accepts it.
    bool ReadMore(KMoxFile& file) override
    {
        extras = CaptureLevel(file, kStandardHeaderFields);
        return true;
    }
    std::vector<Node> extras;
};

// Major and first minor digit: 7100 gives "7.1", and 7050 gives "7.0".
std::string VersionText(int version)
{
    return std::to_string(version / 1000) + "." + std::to_string(version % 1000 / 100);
}

// Writes in's content to path; false with the reason in failure.
bool Convert(KMoxFile& in, CapturingHeader& header, const ConversionOptions& options, int version,
             bool moveGlobalSettingsUp, const std::string& path, const std::string& inName,
             const std::string& outName, Failure& failure)
{
    // Encryption forces binary output; otherwise AsInput follows the input's encoding.
    const bool binary = options.encrypt || (options.encoding == ConversionEncoding::AsInput
                                                ? in.IsBinary()
                                                : options.encoding == ConversionEncoding::Binary);
    // Copies only the KMoxHeaderInfo part; the extras reach the output through the callback below.
    KMoxHeaderInfo written = header;
    written.fileVersionToWrite = version;
    const Writer writer(!header.customWriter);
    CopyRules rules;
    rules.asciiIn = !in.IsBinary();
    // 7000 and later use Version7 property blocks; earlier versions use Version6.
    rules.dialect =
        in.FileVersion() >= 7000 ? PropertyBlockDialect::Version7 : PropertyBlockDialect::Version6;
    rules.moveGlobalSettingsUp = moveGlobalSettingsUp;

    KMoxFile out;
    out.SetCompressArrays(options.compress);
    if (options.encrypt)
        out.SetPassword(options.password);
    // The callback writes the captured extras into the output's header extension.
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
            failure.text = "cannot read " + inName + ": section " + std::to_string(s) + ": " +
                           in.LastErrorText().Str();
            return false;
        }
        // The first section comes from CreateWithHeader. Later sections open a new one only for
        // binary output; ASCII output carries on in the same one.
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
            // A writer error is blamed on the output; otherwise the failure text CopyLevel set is
            // a reading error.
            const bool writing = out.LastError() != KMoxFileError::None;
            failure.text = (writing ? "cannot write " + outName : "cannot read " + inName) + ": " +
                           (writing ? out.LastErrorText().Str() : failure.text);
            return false;
        }
        in.CloseSection();
    }
    // Closing finishes the output, and may fail there, so the error is checked afterwards.
    out.Close();
    if (out.LastError() != KMoxFileError::None)
    {
        failure.text = "cannot write " + outName + ": " + out.LastErrorText().Str();
        return false;
    }
    return true;
}

} // namespace

std::span<const int> WritableVersions()
{
    return kWritableVersions;
}

bool IsWritableVersion(int version)
{
    return std::find(std::begin(kWritableVersions), std::end(kWritableVersions), version) !=
           std::end(kWritableVersions);
}

std::string WritableVersionsRefusal()
{
    return "the writer keeps only the versions 5800, 6100, 7100 and 7200";
}

// A positive asked version wins unchecked, and a writable input version is kept. Otherwise the
// nearest writable one is chosen and note says why: 7000 gives 7100 with GlobalSettings moved,
// 7300 or 8000 give 7200, 6000 gives 6100, and 4000 gives 5800.
int ConversionVersion(int inVersion, int asked, std::string& note)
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

struct SceneConversion::Input
{
    // Kept together with the header, so the captured extras live as long as the open input.
    KMoxFile file;
    CapturingHeader header;
};

SceneConversion::SceneConversion() = default;

// Closes the input file before it is released.
SceneConversion::~SceneConversion()
{
    Close();
}

bool SceneConversion::Open(KMoxStream& stream, const std::string& name, std::string_view password,
                           std::string& failure)
{
    // Drops any earlier input; the object manager is created once and then kept.
    Close();
    if (!manager_)
        manager_.reset(KMoxObjectManager::Create());
    name_ = name;
    input_ = std::make_unique<Input>();
    KMoxFile& in = input_->file;
    // Arrays are turned on so ReadValue can use NextArray.
    in.SetArraysEnabled(true);
    in.SetReadOnly(true);
    in.SetPassword(password);
    // A part of the header that could not be read leaves an error behind an open that worked.
    if (!in.OpenReadOpened(&stream, KString(name), false, false, false, &input_->header) ||
        in.LastError() != KMoxFileError::None)
    {
        failure = in.LastErrorText().Str();
        // On failure nothing stays open, and a later Write reports FileNotOpened.
        input_.reset();
        return false;
    }
    return true;
}

int SceneConversion::InputVersion() const
{
    return input_ ? input_->file.FileVersion() : 0;
}

bool SceneConversion::IsEncrypted() const
{
    return input_ && input_->file.IsEncrypted();
}

bool SceneConversion::HasHeaderExtras() const
{
    return input_ && !input_->header.extras.empty();
}

bool SceneConversion::Write(const std::string& path, const std::string& outName,
                            const ConversionOptions& options, int version, std::string& failure)
{
    if (!input_)
    {
        failure = "cannot read " + name_ + ": " + KMoxFileErrorText(KMoxFileError::FileNotOpened);
        return false;
    }
    KMoxFile& in = input_->file;
    // Only 7.0 input (below 7100) written as 7100 or later has its GlobalSettings moved to the
    // top.
    const bool moveGlobalSettingsUp =
        in.FileVersion() / 1000 == 7 && in.FileVersion() < 7100 && version >= 7100;
    Failure why;
    const bool ok = Convert(in, input_->header, options, version, moveGlobalSettingsUp, path, name_,
                            outName, why);
    failure = why.text;
    return ok;
}

void SceneConversion::Close()
{
    // The file is closed before the input, header extras included, is released.
    if (input_)
        input_->file.Close();
    input_.reset();
}

} // namespace moxsdk_2012_0
