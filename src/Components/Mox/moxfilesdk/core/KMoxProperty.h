#pragma once
// A handle on one property of a library object: the object and the property id. Handles are
// cheap to copy and stay usable while the object lives; a handle whose property is gone reads
// as invalid. Every query on an invalid handle gives false, -1, zero or empty text. A handle is
// a view: like a pointer, a const handle still changes its property. KMoxProperty(&object, 0)
// stands for the object itself as the parent of its top-level properties.

#include "core/KMoxDataType.h"
#include "core/KMoxValue.h"
#include "core/KString.h"

#include <cstdint>
#include <string_view>

namespace moxsdk_2012_0
{

class KMoxObject;
struct KMoxPropertyRecord;

// Property flags (the low 16 bits of a property's flag word).
namespace KMoxPropertyFlags
{
inline constexpr std::uint16_t None = 0;
inline constexpr std::uint16_t Animatable = 1;
inline constexpr std::uint16_t UserDefined = 2;
inline constexpr std::uint16_t Animated = 8;
inline constexpr std::uint16_t Hidden = 64;
} // namespace KMoxPropertyFlags

class KMoxProperty
{
public:
    KMoxProperty() noexcept = default;
    KMoxProperty(KMoxObject* object, std::int32_t id) noexcept : object_(object), id_(id) {}

    // Creates a property directly on an object or under a parent property. With reuseExisting
    // an existing child of that name is returned instead of a second one (the invalid handle
    // when its data type differs); created tells which happened. Names must be non-empty and
    // free of "|"; a new property starts with the data type's zero value and no flags.
    static KMoxProperty Create(KMoxObject& object, std::string_view name, KMoxDataType type,
                               std::string_view label = {}, bool reuseExisting = true,
                               bool* created = nullptr);
    static KMoxProperty Create(const KMoxProperty& parent, std::string_view name, KMoxDataType type,
                               std::string_view label = {}, bool reuseExisting = true,
                               bool* created = nullptr);

    bool IsValid() const noexcept;
    explicit operator bool() const noexcept { return IsValid(); }
    KMoxObject* GetObject() const noexcept { return object_; }
    std::int32_t GetId() const noexcept { return id_; }

    const KString& GetName() const noexcept;
    // The names from the top-level property down, joined by "|".
    KString GetHierarchicalName() const;
    const KString& GetLabel() const noexcept;
    bool SetLabel(std::string_view label) const;
    KMoxDataType GetDataType() const noexcept;
    KMoxBaseTypeId GetBaseType() const noexcept;

    // Flags: bits are the KMoxPropertyFlags values (any of the low 16 bits).
    std::uint16_t GetFlags() const noexcept;
    bool GetFlag(std::uint16_t flag) const noexcept { return (GetFlags() & flag) == flag; }
    // Sets or clears the bits on this object. A bit that ends up as the object's defaults hold
    // it loses its "set here" mark; any other bit set this way is marked.
    bool SetFlag(std::uint16_t flag, bool on) const;
    // SetFlag for several bits at once: each bit of mask is set as it is in values.
    bool SetFlags(std::uint16_t mask, std::uint16_t values) const;
    bool IsFlagSetHere(std::uint16_t flag) const noexcept;

    // Compound structure.
    KMoxProperty GetParent() const noexcept;
    std::int32_t GetChildCount() const noexcept;
    KMoxProperty GetChild(std::int32_t index) const noexcept;
    // First direct child of that name.
    KMoxProperty FindChild(std::string_view name) const noexcept;
    // A "|"-separated path below this property.
    KMoxProperty Find(std::string_view path) const noexcept;

    // The stored value as it is; false for a property without a value of its own.
    bool GetValue(KMoxValue& out) const;
    // The same without a copy: null without a value; valid until the property changes.
    const KMoxValue* PeekValue() const noexcept;
    // Whether the stored value is exactly value: the same kind, equal bit for bit (so -0.0 is
    // no 0.0). Only plain kinds (numbers, flags, enumerations, times, texts) are compared;
    // any other kind is taken as different. Writing a value the property holds changes
    // nothing, and leaving it unwritten keeps a read-through object from copying its record.
    bool HoldsExactly(const KMoxValue& value) const noexcept;
    // The value converted to a base type. An enumeration read as text gives its selected
    // item's text.
    bool GetValueAs(KMoxBaseTypeId type, KMoxValue& out) const;
    // Converts the value to the property's base type (text given to an enumeration selects the
    // item of that text), asks the owning object, stores it and tells the object. False, with
    // nothing changed, when the conversion fails or the object refuses.
    bool SetValue(const KMoxValue& value) const;
    // The same; a value of the property's own base type is moved in rather than copied (a
    // large blob then never exists twice).
    bool SetValue(KMoxValue&& value) const;

    template <class T> bool Get(T& out) const
    {
        KMoxValue v;
        return GetValueAs(KMoxValue::TypeOf<T>(), v) && v.Get(out);
    }
    template <class T> T GetOr(T fallback) const
    {
        T value = fallback;
        return Get(value) ? value : fallback;
    }
    template <class T> bool Set(T&& value) const
    {
        return SetValue(KMoxValue(std::forward<T>(value)));
    }
    bool Set(const char* text) const { return SetValue(KMoxValue(KString(text))); }

    // Limits; false when the value cannot be converted to the property's base type.
    bool SetMinimum(const KMoxValue& value) const;
    bool SetMaximum(const KMoxValue& value) const;
    bool GetMinimum(KMoxValue& out) const;
    bool GetMaximum(KMoxValue& out) const;

    // Enumeration items, in order.
    std::int32_t GetEnumCount() const noexcept;
    // Empty text for an index outside the list.
    KString GetEnumItem(std::int32_t index) const;
    // Appends an item and gives its index; -1 on an invalid handle.
    std::int32_t AddEnumItem(std::string_view text) const;
    // Index of the first item equal to text, or -1.
    std::int32_t FindEnumItem(std::string_view text) const noexcept;
    bool ClearEnumItems() const;

    friend bool operator==(const KMoxProperty&, const KMoxProperty&) noexcept = default;

private:
    const KMoxPropertyRecord* Record() const noexcept;
    bool ConvertForStore(const KMoxValue& value, KMoxValue& out) const;
    // Asks the object, stores and tells it.
    bool Store(KMoxValue&& converted) const;
    KMoxPropertyRecord* OwnRecord() const;

    KMoxObject* object_ = nullptr;
    std::int32_t id_ = 0;
};

} // namespace moxsdk_2012_0
