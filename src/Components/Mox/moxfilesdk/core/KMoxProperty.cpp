/*
 * Implements property handles as an object pointer plus an id, resolved on every call instead of
 * holding a record. Reads go through Record, which looks along the object's defaults. Writes go
 * through OwnRecord, which copies the record into the object first, so changing a property never
 * alters a defaults object or shape. Id 0 names the object's root list and never reads as a
 * property. Record flags keep the values in the low 16 bits and, in the high 16, marks for bits
 * this object set differently from its defaults or with no defaults to compare.
 */
#include "core/KMoxProperty.h"

#include "core/KMoxObject.h"
#include "core/KMoxPropertyRecord.h"

#include <cstring>
#include <type_traits>
#include <vector>

namespace moxsdk_2012_0
{

namespace
{

// One shared empty string, so getters on an invalid handle can still return a reference.
const KString& EmptyText()
{
    static const KString empty;
    return empty;
}

// '|' separates path levels, so a name containing it could never be reached through Find.
bool IsValidName(std::string_view name)
{
    return !name.empty() && name.find('|') == std::string_view::npos;
}

} // namespace

KMoxProperty KMoxProperty::Create(KMoxObject& object, std::string_view name, KMoxDataType type,
                                  std::string_view label, bool reuseExisting, bool* created)
{
    // Id 0 is the root list, so top-level properties are children of the root.
    return Create(KMoxProperty(&object, 0), name, type, label, reuseExisting, created);
}

KMoxProperty KMoxProperty::Create(const KMoxProperty& parent, std::string_view name,
                                  KMoxDataType type, std::string_view label, bool reuseExisting,
                                  bool* created)
{
    if (created)
        *created = false;
    KMoxObject* object = parent.object_;
    // A root parent (id 0) is accepted even though IsValid is false for it; any other parent must
    // exist.
    if (!object || !IsValidName(name) || (parent.id_ != 0 && !parent.IsValid()))
        return {};
    if (reuseExisting)
    {
        const KMoxProperty existing = object->FindChildByName(parent.id_, name);
        // An existing child of another type gives an invalid handle rather than a second child
        // with the same name.
        if (existing)
            return existing.GetDataType() == type ? existing : KMoxProperty();
    }

    // The parent record becomes this object's own first, so the new child is listed here and never
    // in the defaults.
    KMoxPropertyRecord* parentRecord = object->OwnRecord(parent.id_);
    if (!parentRecord)
        return {};
    auto record = std::make_unique<KMoxPropertyRecord>();
    // A fresh process-wide id, so it cannot mean another property in the defaults.
    record->id = KMoxObject::NextPropertyId();
    record->parentId = parent.id_;
    record->name = name;
    record->label = label;
    record->type = type;
    record->value = KMoxValue::DefaultOf(type.GetBaseTypeId());
    const std::int32_t id = record->id;
    parentRecord->children.push_back(id);
    object->InsertOwnRecord(std::move(record));
    if (created)
        *created = true;
    return KMoxProperty(object, id);
}

const KMoxPropertyRecord* KMoxProperty::Record() const noexcept
{
    // Id 0 is excluded so the root never reads as a property.
    return object_ && id_ != 0 ? object_->FindRecord(id_) : nullptr;
}

KMoxPropertyRecord* KMoxProperty::OwnRecord() const
{
    return object_ && id_ != 0 ? object_->OwnRecord(id_) : nullptr;
}

bool KMoxProperty::IsValid() const noexcept
{
    return Record() != nullptr;
}

const KString& KMoxProperty::GetName() const noexcept
{
    const KMoxPropertyRecord* r = Record();
    return r ? r->name : EmptyText();
}

KString KMoxProperty::GetHierarchicalName() const
{
    std::vector<const KString*> names;
    // Walks up through parentId to the top, collecting names leaf first; they are then joined in
    // reverse. Example: C under B under A gives "A|B|C".
    for (const KMoxPropertyRecord* r = Record(); r && r->id != 0;
         r = r->parentId != 0 ? object_->FindRecord(r->parentId) : nullptr)
        names.push_back(&r->name);
    KString text;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
    {
        if (!text.IsEmpty())
            text += '|';
        text += **it;
    }
    return text;
}

const KString& KMoxProperty::GetLabel() const noexcept
{
    const KMoxPropertyRecord* r = Record();
    return r ? r->label : EmptyText();
}

bool KMoxProperty::SetLabel(std::string_view label) const
{
    KMoxPropertyRecord* r = OwnRecord();
    if (!r)
        return false;
    r->label = label;
    return true;
}

KMoxDataType KMoxProperty::GetDataType() const noexcept
{
    const KMoxPropertyRecord* r = Record();
    return r ? r->type : KMoxDataType();
}

KMoxBaseTypeId KMoxProperty::GetBaseType() const noexcept
{
    return GetDataType().GetBaseTypeId();
}

std::uint16_t KMoxProperty::GetFlags() const noexcept
{
    const KMoxPropertyRecord* r = Record();
    // Only the low 16 bits are flag values; the high half holds set-here marks.
    return r ? static_cast<std::uint16_t>(r->flags & 0xFFFFu) : 0;
}

bool KMoxProperty::SetFlag(std::uint16_t flag, bool on) const
{
    return SetFlags(flag, on ? flag : 0);
}

bool KMoxProperty::SetFlags(std::uint16_t mask, std::uint16_t values) const
{
    KMoxPropertyRecord* r = OwnRecord();
    if (!r)
        return false;
    // GetDefaults is null while reading through a shape, so then every bit in mask is marked.
    const KMoxObject* defaults = object_->GetDefaults();
    const KMoxPropertyRecord* inherited = defaults ? defaults->FindRecord(id_) : nullptr;
    const std::uint32_t wanted = values & mask;
    r->flags = (r->flags & ~std::uint32_t{mask}) | wanted;
    // A bit set as the defaults hold it is not marked as set here; every other one is.
    const std::uint32_t asDefaults = inherited ? ~(inherited->flags ^ wanted) & mask & 0xFFFFu : 0;
    // Example: mask 0x3, values 0x1, defaults' low bits 0x1: wanted 0x1, asDefaults 0x3, both
    // marks cleared; with defaults' bits 0x2, asDefaults is 0 and both bits are marked.
    r->flags = (r->flags & ~(asDefaults << 16)) | ((mask & ~asDefaults) << 16);
    return true;
}

bool KMoxProperty::IsFlagSetHere(std::uint16_t flag) const noexcept
{
    // Only a record this object holds can carry marks, and a multi-bit flag needs every one of its
    // marks.
    if (!object_ || !object_->HoldsPropertyRecord(id_))
        return false;
    const KMoxPropertyRecord* r = Record();
    const std::uint32_t marks = static_cast<std::uint32_t>(flag) << 16;
    return r && (r->flags & marks) == marks;
}

KMoxProperty KMoxProperty::GetParent() const noexcept
{
    const KMoxPropertyRecord* r = Record();
    return r && r->parentId != 0 ? KMoxProperty(object_, r->parentId) : KMoxProperty();
}

std::int32_t KMoxProperty::GetChildCount() const noexcept
{
    const KMoxPropertyRecord* r = Record();
    return r ? static_cast<std::int32_t>(r->children.size()) : 0;
}

KMoxProperty KMoxProperty::GetChild(std::int32_t index) const noexcept
{
    const KMoxPropertyRecord* r = Record();
    if (!r || index < 0 || static_cast<std::size_t>(index) >= r->children.size())
        return {};
    return KMoxProperty(object_, r->children[static_cast<std::size_t>(index)]);
}

KMoxProperty KMoxProperty::FindChild(std::string_view name) const noexcept
{
    return IsValid() ? object_->FindChildByName(id_, name) : KMoxProperty();
}

KMoxProperty KMoxProperty::Find(std::string_view path) const noexcept
{
    KMoxProperty current = *this;
    while (current)
    {
        const auto bar = path.find('|');
        current = current.FindChild(path.substr(0, bar));
        if (bar == std::string_view::npos)
            return current;
        path.remove_prefix(bar + 1);
    }
    return {};
}

const KMoxValue* KMoxProperty::PeekValue() const noexcept
{
    const KMoxPropertyRecord* r = Record();
    return r && r->value.HasValue() ? &r->value : nullptr;
}

bool KMoxProperty::HoldsExactly(const KMoxValue& value) const noexcept
{
    const KMoxValue* held = PeekValue();
    if (!held || held->GetType() != value.GetType())
        return false;
    const auto same = [&]<class T>(const T*) -> bool
    {
        const T* a = held->TryGet<T>();
        const T* b = value.TryGet<T>();
        if (!a || !b)
            return false;
        // Floating values compare by bits: NaNs with the same bits match, while 0.0 and -0.0
        // differ.
        if constexpr (std::is_floating_point_v<T>)
            return std::memcmp(a, b, sizeof(T)) == 0;
        else
            return *a == *b;
    };
    // Types not listed here never match.
    switch (value.GetType())
    {
    case KMoxBaseTypeId::Bool:
        return same(static_cast<const bool*>(nullptr));
    case KMoxBaseTypeId::Integer:
        return same(static_cast<const std::int32_t*>(nullptr));
    case KMoxBaseTypeId::Number:
        return same(static_cast<const double*>(nullptr));
    case KMoxBaseTypeId::Float:
        return same(static_cast<const float*>(nullptr));
    case KMoxBaseTypeId::Enum:
        return same(static_cast<const KMoxEnumValue*>(nullptr));
    case KMoxBaseTypeId::Time:
        return same(static_cast<const KTime*>(nullptr));
    case KMoxBaseTypeId::String:
        return same(static_cast<const KString*>(nullptr));
    default:
        return false;
    }
}

bool KMoxProperty::GetValue(KMoxValue& out) const
{
    const KMoxPropertyRecord* r = Record();
    if (!r || !r->value.HasValue())
        return false;
    out = r->value;
    return true;
}

bool KMoxProperty::GetValueAs(KMoxBaseTypeId type, KMoxValue& out) const
{
    const KMoxPropertyRecord* r = Record();
    if (!r || !r->value.HasValue())
        return false;
    // An enum read as text gives its item's text; an index outside the item list fails.
    if (type == KMoxBaseTypeId::String)
        if (const KMoxEnumValue* selected = r->value.TryGet<KMoxEnumValue>())
        {
            if (selected->index < 0 ||
                static_cast<std::size_t>(selected->index) >= r->enumItems.size())
                return false;
            out = KMoxValue(r->enumItems[static_cast<std::size_t>(selected->index)]);
            return true;
        }
    return r->value.ConvertTo(type, out);
}

bool KMoxProperty::ConvertForStore(const KMoxValue& value, KMoxValue& out) const
{
    const KMoxPropertyRecord* r = Record();
    if (!r)
        return false;
    // A NoValue property holds nothing, so every write is refused.
    const KMoxBaseTypeId type = r->type.GetBaseTypeId();
    if (type == KMoxBaseTypeId::NoValue)
        return false;
    const KString* text = value.TryGet<KString>();
    // Text naming an enum item is stored as that item's index; other text goes through ConvertTo.
    const std::int32_t item =
        (type == KMoxBaseTypeId::Enum && text) ? FindEnumItem(text->View()) : -1;
    if (item >= 0)
    {
        out = KMoxValue(KMoxEnumValue{item});
        return true;
    }
    return value.ConvertTo(type, out);
}

bool KMoxProperty::Store(KMoxValue&& converted) const
{
    // Asked before OwnRecord, so a refused change leaves no own record behind.
    if (!object_->OnPropertyChanging(*this, converted))
        return false;
    KMoxPropertyRecord* own = OwnRecord();
    if (!own)
        return false;
    own->value = std::move(converted);
    object_->OnPropertyChanged(*this);
    return true;
}

bool KMoxProperty::SetValue(const KMoxValue& value) const
{
    KMoxValue converted;
    return ConvertForStore(value, converted) && Store(std::move(converted));
}

bool KMoxProperty::SetValue(KMoxValue&& value) const
{
    const KMoxPropertyRecord* r = Record();
    // Already of the property's base type: moved in without conversion.
    if (r && value.HasValue() && value.GetType() == r->type.GetBaseTypeId())
        return Store(std::move(value));
    return SetValue(static_cast<const KMoxValue&>(value));
}

namespace
{

bool SetLimit(KMoxPropertyRecord* r, const KMoxValue& value, bool minimum)
{
    if (!r)
        return false;
    KMoxValue converted;
    // Limits are kept in the property's base type; a value that does not convert is refused and
    // leaves the limits unchanged.
    if (!value.ConvertTo(r->type.GetBaseTypeId(), converted))
        return false;
    // Created on the first limit; the other bound stays without a value.
    if (!r->limits)
        r->limits = std::make_unique<KMoxPropertyLimits>();
    (minimum ? r->limits->minimum : r->limits->maximum) = std::move(converted);
    return true;
}

} // namespace

bool KMoxProperty::SetMinimum(const KMoxValue& value) const
{
    return IsValid() && SetLimit(OwnRecord(), value, true);
}

bool KMoxProperty::SetMaximum(const KMoxValue& value) const
{
    return IsValid() && SetLimit(OwnRecord(), value, false);
}

bool KMoxProperty::GetMinimum(KMoxValue& out) const
{
    const KMoxPropertyRecord* r = Record();
    if (!r || !r->limits || !r->limits->minimum.HasValue())
        return false;
    out = r->limits->minimum;
    return true;
}

bool KMoxProperty::GetMaximum(KMoxValue& out) const
{
    const KMoxPropertyRecord* r = Record();
    if (!r || !r->limits || !r->limits->maximum.HasValue())
        return false;
    out = r->limits->maximum;
    return true;
}

std::int32_t KMoxProperty::GetEnumCount() const noexcept
{
    const KMoxPropertyRecord* r = Record();
    return r ? static_cast<std::int32_t>(r->enumItems.size()) : 0;
}

KString KMoxProperty::GetEnumItem(std::int32_t index) const
{
    const KMoxPropertyRecord* r = Record();
    if (!r || index < 0 || static_cast<std::size_t>(index) >= r->enumItems.size())
        return {};
    return r->enumItems[static_cast<std::size_t>(index)];
}

std::int32_t KMoxProperty::AddEnumItem(std::string_view text) const
{
    KMoxPropertyRecord* r = OwnRecord();
    if (!r)
        return -1;
    r->enumItems.emplace_back(text);
    // Index of the new item; duplicates are allowed, and FindEnumItem returns the first match.
    return static_cast<std::int32_t>(r->enumItems.size() - 1);
}

std::int32_t KMoxProperty::FindEnumItem(std::string_view text) const noexcept
{
    const KMoxPropertyRecord* r = Record();
    if (!r)
        return -1;
    for (std::size_t i = 0; i < r->enumItems.size(); ++i)
        if (r->enumItems[i].View() == text)
            return static_cast<std::int32_t>(i);
    return -1;
}

bool KMoxProperty::ClearEnumItems() const
{
    // Own record first, so clearing never empties the defaults' item list.
    KMoxPropertyRecord* r = OwnRecord();
    if (!r)
        return false;
    r->enumItems.clear();
    return true;
}

} // namespace moxsdk_2012_0
