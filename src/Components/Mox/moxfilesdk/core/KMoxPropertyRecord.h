#pragma once
// Storage of one property inside an object's property table. Callers use KMoxProperty; the
// record is the object's business.

#include "core/KMoxDataType.h"
#include "core/KMoxValue.h"
#include "core/KString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace moxsdk_2012_0
{

struct KMoxPropertyLimits
{
    KMoxValue minimum;
    KMoxValue maximum;
};

struct KMoxPropertyRecord
{
    std::int32_t id = 0;
    std::int32_t parentId = 0; // 0: the object itself
    KString name;
    KString label;
    KMoxDataType type;
    KMoxValue value;
    // Low 16 bits: the flags; high 16 bits: the flags that this object has set itself.
    std::uint32_t flags = 0;
    std::vector<std::int32_t> children;
    std::vector<KString> enumItems;
    std::unique_ptr<KMoxPropertyLimits> limits; // none until a limit is set

    KMoxPropertyRecord() = default;
    KMoxPropertyRecord(const KMoxPropertyRecord& other)
        : id(other.id), parentId(other.parentId), name(other.name), label(other.label),
          type(other.type), value(other.value), flags(other.flags), children(other.children),
          enumItems(other.enumItems),
          limits(other.limits ? std::make_unique<KMoxPropertyLimits>(*other.limits) : nullptr)
    {
    }
    KMoxPropertyRecord& operator=(const KMoxPropertyRecord&) = delete;
};

} // namespace moxsdk_2012_0
