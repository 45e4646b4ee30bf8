/*
 * Turns a property block of a scene file into properties of a KMoxObject. ReadPropertyBlock walks
 * the block's entries and resolves each entry's type: the registered type of its label, or else
 * its type name through FindDataType and the kFileTypeNames table. It finds or creates the
 * property, applies its flags, reads the value with ReadEntryValue and, for user-defined entries,
 * the limits or enum items with ReadUserLimits. PropertyEntryValueKinds describes the same value
 * layout as a string of letters without reading anything. The dialect decides the block and entry
 * field names and how user limits are typed.
 */
#include "readers/KMoxPropertyBlock.h"

#include "container/KMoxFile.h"
#include "core/KMoxDataType.h"
#include "core/KMoxObject.h"
#include "core/KMoxValue.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string_view>

namespace moxsdk_2012_0
{
namespace
{
// One row of kFileTypeNames: the type name as a file spells it, and the data type name
// FindDataType is asked for.
struct FileTypeName
{
    const char* fileName;
    const char* dataTypeName;
};

// Type names that files use where they differ from (or add to) the registered names.
constexpr FileTypeName kFileTypeNames[] = {
    {"Byte", "Byte"},
    {"UByte", "UByte"},
    {"Short", "Short"},
    {"UShort", "UShort"},
    {"UInteger", "UInteger"},
    {"LongLong", "LongLong"},
    {"ULongLong", "ULongLong"},
    {"HalfFloat", "HalfFloat"},
    {"Action", "Action"},
    {"bool", "Bool"},
    {"int", "Integer"},
    {"ColorRGB", "Color"},
    {"ColorRGBA", "ColorAndAlpha"},
    {"KTime", "Time"},
    {"enum", "Enum"},
    {"double", "Number"},
    {"Vector2D", "Vector2"},
    {"Vector3D", "Vector"},
    {"Vector4D", "Vector4"},
    {"ReferenceProperty", "ReferenceProperty"},
    {"KString", "KString"},
    {"object", "object"},
    {"event", "event"},
    {"stringlist", "stringlist"},
    {"float", "Float"},
    {"charptr", "charptr"},
    {"Blob", "Blob"},
    {"matrix4x4", "Matrix"},
    {"Compound", "Compound"},
    {"Distance", "Distance"},
    {"Presets", "Presets"},
    {"Statistics", "Statistics"},
    {"Units", "Units"},
    {"Warning", "Warning"},
    {"DateTime", "DateTime"},
    {"Web", "Web"},
    {"TextLine", "TextLine"},
    {kMoxOptionListDataTypeName, kMoxOptionListDataTypeName},
};

// Sorted once, like the registered names, so lookups are binary searches.
const std::vector<const FileTypeName*>& SortedFileTypeNames()
{
    // Built on the first call only; a function-local static is initialized once, even when called
    // from several threads. The rows are pointers into kFileTypeNames, ordered by fileName.
    static const std::vector<const FileTypeName*> sorted = []
    {
        std::vector<const FileTypeName*> rows;
        for (const auto& row : kFileTypeNames)
            rows.push_back(&row);
        std::sort(rows.begin(), rows.end(),
                  [](const FileTypeName* a, const FileTypeName* b)
                  { return std::strcmp(a->fileName, b->fileName) < 0; });
        return rows;
    }();
    return sorted;
}

KMoxDataType FromFileTable(std::string_view typeName)
{
    const auto& rows = SortedFileTypeNames();
    // Binary search for typeName; a row that only starts with typeName is no match. Example: "int"
    // finds its row and returns FindDataType("Integer").
    const auto it = std::lower_bound(rows.begin(), rows.end(), typeName,
                                     [](const FileTypeName* row, std::string_view name)
                                     { return std::string_view(row->fileName) < name; });
    // An unlisted name gives a default-constructed KMoxDataType, which callers test with IsValid.
    if (it == rows.end() || std::string_view((*it)->fileName) != typeName)
        return KMoxDataType();
    return FindDataType((*it)->dataTypeName);
}

// Blob entries: a total size, then the bytes in the entry's "BinaryData" fields. The size
// comes from the file, so the blob grows with the bytes actually present, never ahead.
bool ReadBlobValue(KMoxFile& file, KMoxValue& value, KMoxProperty)
{
    // A negative total fails the read. A block that cannot be entered gives an empty blob and
    // success.
    const int total = file.NextInt();
    if (total < 0)
        return false;
    KMoxBlob blob;
    if (!file.EnterBlock())
    {
        value = std::move(blob);
        return true;
    }
    std::size_t remaining = static_cast<std::size_t>(total);
    bool failed = false;
    // Bytes are appended until total is reached: extra bytes in a value are cut off and further
    // fields are ignored, while fewer bytes leave a shorter blob. Example: total 10 with two
    // 6-byte values appends 6, then min(6, 4) = 4.
    while (remaining > 0 && !failed && file.BeginField("BinaryData"))
    {
        const int count = file.ValueCount();
        for (int v = 0; v < count && remaining > 0; ++v)
        {
            const std::span<const std::uint8_t> raw = file.NextRaw();
            const std::size_t take = std::min(raw.size(), remaining);
            // An empty value or a refused Append ends both loops. The block is still left before
            // false is returned, so the caller's EndField stays matched.
            if (raw.empty() || !blob.Append(raw.data(), take))
            {
                failed = true;
                break;
            }
            remaining -= take;
        }
        file.EndField();
    }
    file.LeaveBlock();
    if (failed)
        return false;
    value = std::move(blob);
    return true;
}

// The limits or enum items that follow the value of a user-defined property.
void ReadUserLimits(KMoxFile& file, KMoxBaseTypeId base, PropertyBlockDialect dialect,
                    KMoxProperty property)
{
    using B = KMoxBaseTypeId;
    // Enum items arrive as one string split at '~': "Off~On" adds two items in that order.
    if (base == B::Enum)
    {
        const KString items = file.NextString();
        for (int i = 0, n = items.TokenCount("~"); i < n; ++i)
            property.AddEnumItem(items.Token(i, "~").View());
        return;
    }
    // Reads one limit in the file type given by kind, then converts it to the property's base
    // type. When ConvertTo fails, the value keeps the file type.
    const auto readAs = [&](B kind) -> KMoxValue
    {
        KMoxValue raw;
        KMoxValue converted;
        switch (kind)
        {
        case B::Bool:
            raw = file.NextBool();
            break;
        case B::Float:
        case B::HalfFloat:
            raw = file.NextFloat();
            break;
        case B::Number:
            raw = file.NextDouble();
            break;
        case B::LongLong:
        case B::ULongLong:
            raw = static_cast<std::int64_t>(file.NextInt64());
            break;
        default:
            raw = static_cast<std::int32_t>(file.NextInt());
            break;
        }
        return raw.ConvertTo(base, converted) ? converted : raw;
    };
    const int id = static_cast<int>(base);
    B kind = base;
    // The base id decides whether limits exist and in which type they are stored. Version7: ids 1
    // to 12 except 6 have limits, read as doubles from id 8 up. Version6: ids 1 to 12 have limits,
    // read as floats for 8 and 11, as doubles for 12, and in their own kind otherwise. Any other
    // id reads nothing.
    if (dialect == PropertyBlockDialect::Version7)
    {
        if (id == 6 || id > 12 || id < 1)
            return;
        if (id >= 8)
            kind = B::Number;
    }
    else
    {
        if (id < 1 || id > 12)
            return;
        if (id == 8 || id == 11)
            kind = B::Float;
        else if (id == 12)
            kind = B::Number;
    }
    // Two separate statements fix the order: minimum is read before maximum.
    const KMoxValue minimum = readAs(kind);
    const KMoxValue maximum = readAs(kind);
    property.SetMinimum(minimum);
    property.SetMaximum(maximum);
}

// Reads the value of one entry by its base type; false when nothing is stored.
bool ReadEntryValue(KMoxFile& file, KMoxBaseTypeId base, KMoxValue& value, KMoxProperty property)
{
    using B = KMoxBaseTypeId;
    // Each case consumes exactly the values its base type stores, so the next read starts at the
    // user limits or the field end. Types narrower than 32 bits are read as an int and cast, and
    // ULongLong reuses the signed 64-bit read.
    switch (base)
    {
    case B::Byte:
        value = static_cast<std::int8_t>(file.NextInt());
        return true;
    case B::UByte:
        value = static_cast<std::uint8_t>(file.NextInt());
        return true;
    case B::Short:
        value = static_cast<std::int16_t>(file.NextInt());
        return true;
    case B::UShort:
        value = static_cast<std::uint16_t>(file.NextInt());
        return true;
    case B::UInteger:
        value = static_cast<std::uint32_t>(file.NextUInt());
        return true;
    case B::LongLong:
        value = static_cast<std::int64_t>(file.NextInt64());
        return true;
    case B::ULongLong:
        value = static_cast<std::uint64_t>(file.NextInt64());
        return true;
    case B::HalfFloat:
        value = KMoxHalfFloat::FromFloat(file.NextFloat());
        return true;
    case B::Bool:
        value = file.NextBool();
        return true;
    case B::Integer:
        value = static_cast<std::int32_t>(file.NextInt());
        return true;
    case B::Float:
        value = file.NextFloat();
        return true;
    case B::Number:
        value = file.NextDouble();
        return true;
    case B::Vector2:
        // A braced list evaluates its elements left to right, so the first value read is x.
        value = KMoxVector2{file.NextDouble(), file.NextDouble()};
        return true;
    case B::Vector3:
    {
        const double x = file.NextDouble();
        const double y = file.NextDouble();
        value = KMoxVector3{x, y, file.NextDouble()};
        return true;
    }
    case B::Vector4:
    {
        KMoxVector4 v{};
        for (double& c : v)
            c = file.NextDouble();
        value = v;
        return true;
    }
    case B::Matrix:
    {
        KMoxMatrix::Elements elements{};
        for (double& c : elements)
            c = file.NextDouble();
        value = KMoxMatrix(elements);
        return true;
    }
    case B::Enum:
        value = KMoxEnumValue{file.NextInt()};
        return true;
    case B::String:
        value = file.NextString();
        return true;
    case B::Time:
        value = file.NextTime();
        return true;
    case B::Blob:
        return ReadBlobValue(file, value, property);
    case B::Distance:
    {
        // The amount is read into a local first because function arguments have no fixed
        // evaluation order; the unit string follows it.
        const float amount = file.NextFloat();
        value = Distance(amount, file.NextString().Data());
        return true;
    }
    case B::DateTime:
    {
        // A date text that does not parse stores nothing and returns false, though the string has
        // been consumed.
        KMoxDateTime parsed;
        if (!KMoxDateTime::Parse(file.NextString().View(), parsed))
            return false;
        value = parsed;
        return true;
    }
    // Types with no case read nothing and report no value.
    default:
        return false;
    }
}
} // namespace

namespace
{
// Type names are looked up as C strings: up to a zero byte that a damaged file may hold.
std::string_view UpToZero(std::string_view text)
{
    // Example: "Vector\0junk" yields "Vector"; text without a zero byte comes back whole.
    return text.substr(0, text.find('\0'));
}

KMoxDataType TypeByFileName(std::string_view typeName)
{
    // Registered names are tried first, and kFileTypeNames handles the spellings that are not
    // registered, e.g. "double" maps to "Number".
    const KMoxDataType registered = FindDataType(typeName);
    return registered.IsValid() ? registered : FromFileTable(typeName);
}
} // namespace

KMoxDataType FindPropertyTypeByFileName(const char* typeName)
{
    // A null name is looked up as an empty string.
    return TypeByFileName(typeName ? typeName : "");
}

namespace
{
// An entry's data type: the label's registered type when it names one, else the type name's.
KMoxDataType ResolveEntryType(std::string_view typeName, std::string_view label)
{
    // The label wins only when, cut at a zero byte, it names a registered type. An empty or
    // unknown label falls back to the type name.
    label = UpToZero(label);
    if (!label.empty())
    {
        const KMoxDataType type = FindDataType(label);
        if (type.IsValid())
            return type;
    }
    return TypeByFileName(UpToZero(typeName));
}

// Entries of these types store no value: ReadPropertyBlock reads none, and PropertyEntryValueKinds
// returns an empty string.
bool HasNoValue(const KMoxDataType& type)
{
    const std::string_view name = type.GetName().View();
    return name == "event" || name == "Action" || name == "Compound";
}
} // namespace

// Returns one letter per value an entry holds after its texts, in read order, following the switch
// below. A Distance gives "FS", matching the float and then the unit string ReadEntryValue reads.
// Unknown and value-less types give an empty string.
std::string PropertyEntryValueKinds(std::string_view typeName, std::string_view label,
                                    std::string_view flags, PropertyBlockDialect dialect)
{
    using B = KMoxBaseTypeId;
    const KMoxDataType type = ResolveEntryType(typeName, label);
    if (!type.IsValid() || HasNoValue(type))
        return {};
    const B base = GetBaseTypeId(type);
    const auto kind = [](B b) -> const char*
    {
        switch (b)
        {
        case B::Byte:
        case B::UByte:
            return "Z";
        case B::Short:
        case B::UShort:
            return "Y";
        case B::UInteger:
        case B::Bool:
        case B::Integer:
        case B::Enum:
            return "I";
        case B::LongLong:
        case B::ULongLong:
            return "L";
        case B::HalfFloat:
        case B::Float:
            return "F";
        case B::Number:
            return "D";
        case B::Vector2:
            return "DD";
        case B::Vector3:
            return "DDD";
        case B::Vector4:
            return "DDDD";
        case B::Matrix:
            return "DDDDDDDDDDDDDDDD";
        case B::String:
        case B::DateTime:
            return "S";
        case B::Time:
            return "T";
        case B::Blob:
            return "B";
        case B::Distance:
            return "FS";
        default:
            return "";
        }
    };
    std::string kinds = kind(base);
    // Only entries with 'U' in their flags carry limits. A user Enum adds one "S" for its items,
    // so "I" becomes "IS". Other user types add the limit kind twice (minimum and maximum) under
    // the same id rules as ReadUserLimits, or nothing when those rules read no limits.
    if (flags.find('U') == std::string_view::npos)
        return kinds;
    // The limits or enum items of a user property, as ReadUserLimits takes them.
    const int id = static_cast<int>(base);
    if (base == B::Enum)
        return kinds + "S";
    std::string limit;
    if (dialect == PropertyBlockDialect::Version7)
    {
        if (id >= 1 && id <= 12 && id != 6)
            limit = id >= 8 ? "D" : kind(base);
    }
    else if (id >= 1 && id <= 12)
    {
        limit = id == 8 || id == 11 ? "F" : id == 12 ? "D" : kind(base);
    }
    return kinds + limit + limit;
}

bool ReadPropertyBlock(KMoxFile& file, KMoxObject& object, bool keepSkippable,
                       PropertyBlockDialect dialect)
{
    // A Version7 read looks only for "Properties70"; a Version6 read falls back to "Properties60",
    // whose entries carry no label text. A missing block is no error and returns true.
    const bool version6 = dialect == PropertyBlockDialect::Version6;
    bool hasLabels = true;
    if (!file.BeginField("Properties70"))
    {
        if (!version6 || !file.BeginField("Properties60"))
            return true;
        hasLabels = false;
    }
    if (!file.EnterBlock())
    {
        file.EndField();
        return true;
    }
    const char* entryName = version6 ? "Property" : "P";
    // Entries are "P" in version 7 and "Property" in version 6. The loop stops at the counted
    // number or when BeginField finds no further entry.
    const int entries = file.FieldInstanceCount(entryName);
    // The entry's texts are read in place; these hold the rare ones that must be rebuilt.
    std::string nameText, typeText, labelText, flagsText;
    for (int i = 0; i < entries && file.BeginField(entryName); ++i)
    {
        // Texts are read in field order: name, type name, label (only when the block has labels),
        // then flags. The buffers outlive each entry, so their storage is reused.
        const std::string_view name = file.NextStringView(nameText);
        const std::string_view typeName = file.NextStringView(typeText);
        const std::string_view label =
            hasLabels ? file.NextStringView(labelText) : std::string_view();
        const std::string_view flags = file.NextStringView(flagsText);
        const auto hasFlag = [&](char letter)
        { return flags.find(letter) != std::string_view::npos; };

        // Version-6 entries flagged 'N' are skipped unless keepSkippable is set.
        if (version6 && hasFlag('N') && !keepSkippable)
        {
            file.EndField();
            continue;
        }

        const KMoxDataType type = ResolveEntryType(typeName, label);
        if (!type.IsValid())
        {
            file.EndField();
            continue;
        }

        // A missing property is created. A plain name goes directly on the object; a name with '|'
        // becomes a child, named after the last bar, of the property named before it, so "A|B"
        // adds "B" under "A". Without that parent, the entry is skipped.
        KMoxProperty property = object.FindProperty(name);
        if (!property)
        {
            const std::size_t bar = name.rfind('|');
            if (bar == std::string_view::npos)
                property = object.CreateProperty(name, type);
            else if (const KMoxProperty parent = object.FindProperty(name.substr(0, bar)))
                property = KMoxProperty::Create(parent, name.substr(bar + 1), type);
        }
        if (!property)
        {
            file.EndField();
            continue;
        }

        // Each of the four flags is set or cleared, and so marked as the entry's.
        std::uint16_t set = 0;
        // Example: flags "A+" set Animatable and Animated and clear UserDefined and Hidden.
        for (const auto& [letter, flag] : {std::pair{'A', KMoxPropertyFlags::Animatable},
                                           {'U', KMoxPropertyFlags::UserDefined},
                                           {'+', KMoxPropertyFlags::Animated},
                                           {'H', KMoxPropertyFlags::Hidden}})
            if (hasFlag(letter))
                set = static_cast<std::uint16_t>(set | flag);
        constexpr std::uint16_t kEntryFlags =
            KMoxPropertyFlags::Animatable | KMoxPropertyFlags::UserDefined |
            KMoxPropertyFlags::Animated | KMoxPropertyFlags::Hidden;
        // An entry that says what the property holds already is no change of it: a read
        // through a class shape then keeps referring to the shape's record instead of copying
        // it (most entries of a file's settings are the defaults).
        const bool sameFlags = (property.GetFlags() & kEntryFlags) == set;
        if (!sameFlags)
            property.SetFlags(kEntryFlags, set);

        const KMoxBaseTypeId base = GetBaseTypeId(type);
        if (!HasNoValue(type))
        {
            const bool user = hasFlag('U');
            KMoxValue value;
            // ReadEntryValue runs first in every case, so the value is consumed and the limits
            // that follow line up. The value is stored only when the flags changed, the entry is
            // user-defined, or the value differs from the one held.
            if (ReadEntryValue(file, base, value, property) &&
                (!sameFlags || user || !property.HoldsExactly(value)))
            {
                // Flags left untouched above are set now, together with the new value.
                if (sameFlags)
                    property.SetFlags(kEntryFlags, set);
                property.SetValue(std::move(value));
            }
            // Limits are read even when the value was not stored or failed to parse.
            if (user)
                ReadUserLimits(file, base, dialect, property);
        }
        file.EndField();
    }
    file.LeaveBlock();
    file.EndField();
    // Always true: entries that cannot be resolved are skipped, not reported.
    return true;
}

} // namespace moxsdk_2012_0
