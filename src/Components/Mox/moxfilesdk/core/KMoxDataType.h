#pragma once
// Named data types: what a property or option value means (its name) tied to how it is stored
// (its base type id). The table is process-wide; the object manager fills it when the first
// manager of the process is created and empties it when the last one is destroyed.

#include "core/KString.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace moxsdk_2012_0
{

// Storage kinds; the numbers are the ids that options and property blocks use.
enum class KMoxBaseTypeId : std::uint32_t
{
    NoValue = 0, // compound or event
    Byte = 1,
    UByte = 2,
    Short = 3,
    UShort = 4,
    UInteger = 5,
    LongLong = 6,
    ULongLong = 7,
    HalfFloat = 8,
    Bool = 9,
    Integer = 10,
    Float = 11,
    Number = 12,
    Vector2 = 13,
    Vector3 = 14,
    Vector4 = 15,
    Matrix = 16,
    Enum = 17,
    String = 18,
    Time = 19,
    Reference = 20,
    Blob = 21,
    Distance = 22,
    DateTime = 23,
};

inline constexpr std::uint32_t kMoxBaseTypeIdCount = 24;

// The option-dialog widget type of id 17 besides "Presets": a list of choices.
inline constexpr const char* kMoxOptionListDataTypeName = "OptionList";

// How many names RegisterBuiltinDataTypes enters.
inline constexpr std::size_t kMoxBuiltinDataTypeCount = 112;

// A handle on a registered data type; a default-constructed handle is the invalid (undefined)
// one, with an empty name and base type id 0. Handles stay valid until ClearDataTypes.
class KMoxDataType
{
public:
    KMoxDataType() noexcept = default;

    bool IsValid() const noexcept { return record_ != nullptr; }
    explicit operator bool() const noexcept { return IsValid(); }
    const KString& GetName() const noexcept;
    KMoxBaseTypeId GetBaseTypeId() const noexcept;

    // Distinct registrations are distinct types even when they share a base type id.
    friend bool operator==(KMoxDataType a, KMoxDataType b) noexcept = default;

    struct Record;

private:
    explicit KMoxDataType(const Record* record) noexcept : record_(record) {}
    friend class KMoxDataTypeTable;

    const Record* record_ = nullptr;
};

// Registers a name; registering a name again with the same base type id gives the existing
// type. An empty name, an unknown base type id or a name already taken by another base type
// gives the invalid handle.
KMoxDataType RegisterDataType(std::string_view name, KMoxBaseTypeId baseTypeId);
KMoxDataType RegisterDataType(const char* name, KMoxBaseTypeId baseTypeId);
KMoxDataType RegisterDataType(const KString& name, KMoxBaseTypeId baseTypeId);

// Exact, case-sensitive lookup; the invalid handle when no type has that name.
KMoxDataType FindDataType(std::string_view name);
KMoxDataType FindDataType(const char* name);
KMoxDataType FindDataType(const KString& name);

KMoxBaseTypeId GetBaseTypeId(KMoxDataType type) noexcept;
const KString& GetName(KMoxDataType type) noexcept;

// Enters the library's own names, in their fixed order; names already present are kept.
void RegisterBuiltinDataTypes();
// Forgets every registered type; every handle given out before becomes invalid to use.
void ClearDataTypes();

// Registered types in registration order.
std::size_t GetDataTypeCount();
KMoxDataType GetDataType(std::size_t index);

} // namespace moxsdk_2012_0
