/*
 * Keeps the process-wide table that ties data type names to records of name and base type id;
 * KMoxDataType handles wrap pointers to those records. Registration, whether of one name or a
 * batch, takes a mutex, copies the published sorted index, adds new records, rebuilds the name
 * hash and swaps the new index in through an atomic pointer. Lookups read that pointer without
 * locking. Old indexes and all records are kept until ClearDataTypes, so a reader's index is never
 * freed under it. RegisterBuiltinDataTypes enters the library's fixed list as one batch.
 */
#include "core/KMoxDataType.h"

#include "core/KMoxNameIndex.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string_view>
#include <vector>

namespace moxsdk_2012_0
{

// The only state behind a handle; handles compare by the record's address, so two names with one
// base type stay distinct.
struct KMoxDataType::Record
{
    KString name;
    KMoxBaseTypeId baseTypeId;
};

namespace
{

using B = KMoxBaseTypeId;

struct BuiltinName
{
    const char* name;
    KMoxBaseTypeId baseTypeId;
};

// Registration order: one name per base type first, then the other names of each base type.
constexpr BuiltinName kBuiltinNames[] = {
    {"Byte", B::Byte},
    {"UByte", B::UByte},
    {"Short", B::Short},
    {"UShort", B::UShort},
    {"UInteger", B::UInteger},
    {"LongLong", B::LongLong},
    {"ULongLong", B::ULongLong},
    {"HalfFloat", B::HalfFloat},
    {"Bool", B::Bool},
    {"Integer", B::Integer},
    {"Float", B::Float},
    {"Number", B::Number},
    {"Vector2", B::Vector2},
    {"Vector", B::Vector3},
    {"Vector4", B::Vector4},
    {"Matrix", B::Matrix},
    {"Enum", B::Enum},
    {"stringlist", B::Enum},
    {"Time", B::Time},
    {"Reference", B::Reference},
    {"KString", B::String},
    {"charptr", B::String},
    {"Action", B::Bool},
    {"event", B::NoValue},
    {"Compound", B::NoValue},
    {"Blob", B::Blob},
    {"Distance", B::Distance},
    {"DateTime", B::DateTime},

    {"LayerElementUndefined", B::NoValue},

    {"LayerElementHole", B::Bool},
    {"LayerElementVisibility", B::Bool},

    {"LayerElementPolygonGroup", B::Integer},
    {"LayerElementSmoothing", B::Integer},
    {"Camera Index", B::Integer},

    {"Real", B::Number},
    {"EmissiveFactor", B::Number},
    {"AmbientFactor", B::Number},
    {"DiffuseFactor", B::Number},
    {"Bump", B::Number},
    {"TransparencyFactor", B::Number},
    {"SpecularFactor", B::Number},
    {"Shininess", B::Number},
    {"ReflectionFactor", B::Number},
    {"Unknown Factor", B::Number},
    {"LayerElementCrease", B::Number},
    {"Intensity", B::Number},
    {"Cone angle", B::Number},
    {"Fog", B::Number},
    {"Shape", B::Number},
    {"FieldOfView", B::Number},
    {"FieldOfViewX", B::Number},
    {"FieldOfViewY", B::Number},
    {"OpticalCenterX", B::Number},
    {"OpticalCenterY", B::Number},
    {"Roll", B::Number},
    {"TimeWarp", B::Number},
    {"Visibility", B::Number},
    {"Occlusion", B::Number},
    {"Weight", B::Number},
    {"IK Reach Translation", B::Number},
    {"IK Reach Rotation", B::Number},

    {"LayerElementUV", B::Vector2},

    {"Color", B::Vector3},
    {"Vector3D", B::Vector3},
    {"Translation", B::Vector3},
    {"Rotation", B::Vector3},
    {"Scaling", B::Vector3},
    {"Lcl Translation", B::Vector3},
    {"Lcl Rotation", B::Vector3},
    {"Lcl Scaling", B::Vector3},
    {"Emissive", B::Vector3},
    {"Ambient", B::Vector3},
    {"Diffuse", B::Vector3},
    {"NormalMap", B::Vector3},
    {"Transparent", B::Vector3},
    {"Specular", B::Vector3},
    {"Reflection", B::Vector3},
    {"Displacement", B::Vector3},
    {"VectorDisplacement", B::Vector3},
    {"Unknown texture", B::Vector3},
    {"Translation UV", B::Vector3},
    {"Scaling UV", B::Vector3},
    {"TextureRotation", B::Vector3},
    {"HSB", B::Vector3},
    {"Orientation", B::Vector3},
    {"Look at", B::Vector3},

    {"ColorAndAlpha", B::Vector4},
    {"Vector4D", B::Vector4},
    {"Quaternion", B::Vector4},
    {"Lcl Quaternion", B::Vector4},
    {"LayerElementNormal", B::Vector4},
    {"LayerElementBinormal", B::Vector4},
    {"LayerElementTangent", B::Vector4},
    {"LayerElementVertexColor", B::Vector4},

    {"Matrix Transformation", B::Matrix},
    {"Matrix Translation", B::Matrix},
    {"Matrix Rotation", B::Matrix},
    {"Matrix Scaling", B::Matrix},

    {"Presets", B::Enum},
    {kMoxOptionListDataTypeName, B::Enum},

    {"Url", B::String},
    {"XRefUrl", B::String},
    {"Statistics", B::String},
    {"Units", B::String},
    {"Warning", B::String},
    {"Web", B::String},
    {"TextLine", B::String},

    {"object", B::Reference},
    {"ReferenceProperty", B::Reference},
    {"LayerElementMaterial", B::Reference},
    {"LayerElementTexture", B::Reference},
    {"LayerElementUserData", B::Reference},
};

// Adding or removing an entry above must change kMoxBuiltinDataTypeCount too, or this fails to
// compile.
static_assert(std::size(kBuiltinNames) == kMoxBuiltinDataTypeCount);

} // namespace

class KMoxDataTypeTable
{
public:
    static KMoxDataTypeTable& Instance()
    {
        // Built on first use; C++ makes that first construction happen once even with concurrent
        // callers.
        static KMoxDataTypeTable table;
        return table;
    }

    KMoxDataType Register(std::string_view name, KMoxBaseTypeId baseTypeId)
    {
        KMoxDataType registered;
        // A single name goes through the batch path with one-element spans, so it too builds and
        // publishes a fresh index.
        RegisterAll(std::span(&name, 1), std::span(&baseTypeId, 1), std::span(&registered, 1));
        return registered;
    }

    // One new index for the lot, rather than one per name. registered[i] stays empty for a
    // name that is refused (empty, an unknown base type, or known with another base type).
    void RegisterAll(std::span<const std::string_view> names,
                     std::span<const KMoxBaseTypeId> baseTypeIds,
                     std::span<KMoxDataType> registered)
    {
        std::lock_guard lock(mutex_);
        // A relaxed load is enough here, because only a writer holding the lock ever stores
        // current_.
        const Index* current = current_.load(std::memory_order_relaxed);
        // Remembered so that a failed allocation drops exactly the records this call added.
        const std::size_t recordsBefore = records_.size();
        try
        {
            auto index = std::make_unique<Index>();
            if (current)
                index->byName = current->byName;
            // names, baseTypeIds and registered are read in step by i, so callers pass spans of
            // equal length.
            for (std::size_t i = 0; i < names.size(); ++i)
            {
                const std::string_view name = names[i];
                const KMoxBaseTypeId baseTypeId = baseTypeIds[i];
                // Example: an id of 24 or above, which is kMoxBaseTypeIdCount or more, is refused
                // and leaves registered[i] empty.
                if (name.empty() || static_cast<std::uint32_t>(baseTypeId) >= kMoxBaseTypeIdCount)
                    continue;
                // The position where name belongs keeps byName sorted, and it is also where an
                // equal name already present would be.
                const auto at = LowerBound(index->byName, name);
                if (at != index->byName.end() && (*at)->name.View() == name)
                {
                    // Same name and same base type give back the existing record and add nothing.
                    // Example: registering Color as Vector3 again yields the built-in Color, while
                    // registering it as Number yields the invalid handle.
                    if ((*at)->baseTypeId == baseTypeId)
                        registered[i] = KMoxDataType(*at);
                    continue;
                }
                records_.push_back(
                    std::make_unique<KMoxDataType::Record>(KMoxDataType::Record{name, baseTypeId}));
                // Inserting at the lower bound keeps byName sorted for the later names of this
                // batch.
                index->byName.insert(at, records_.back().get());
                registered[i] = KMoxDataType(records_.back().get());
            }
            // Positions are rebuilt once for the whole batch, after every insertion has shifted
            // the sorted order.
            index->Hash();
            indexes_.push_back(std::move(index));
        }
        catch (const std::bad_alloc&)
        {
            // The published index stays as it was.
            while (records_.size() > recordsBefore)
                records_.pop_back();
            // Handles to records that already existed are cleared too, so a failed batch reports
            // nothing as registered.
            std::fill(registered.begin(), registered.end(), KMoxDataType());
            return;
        }
        // Published only once the index is complete. The release store pairs with the acquire load
        // in Find, so a reader sees the finished vector and hash, and earlier indexes remain in
        // indexes_ for readers still holding them.
        current_.store(indexes_.back().get(), std::memory_order_release);
    }

    // Every property read looks its type up, on many threads at once: lookups take no lock and
    // write nothing shared, so threads do not queue on one another. An index, once published,
    // never changes; registering publishes a new one. Indexes and records live until Clear,
    // which only runs when no manager is left.
    KMoxDataType Find(std::string_view name) const
    {
        const Index* index = current_.load(std::memory_order_acquire);
        // The pointer is null before the first registration and after Clear, which gives the
        // invalid handle.
        return index ? KMoxDataType(index->Find(name)) : KMoxDataType();
    }

    void Clear()
    {
        std::lock_guard lock(mutex_);
        // Unpublished first, so lookups that start now see no index rather than one about to be
        // freed.
        current_.store(nullptr, std::memory_order_release);
        indexes_.clear();
        indexes_.shrink_to_fit();
        records_.clear();
        records_.shrink_to_fit();
    }

    std::size_t Count() const
    {
        // Locked because a registration may be growing records_ at the same time.
        std::lock_guard lock(mutex_);
        return records_.size();
    }

    KMoxDataType At(std::size_t index) const
    {
        std::lock_guard lock(mutex_);
        return index < records_.size() ? KMoxDataType(records_[index].get()) : KMoxDataType();
    }

private:
    // Sorted by name, byte for byte, and indexed by name for lookups.
    struct Index
    {
        // Records in name order; a record's position here is the number stored for its name in
        // positions.
        std::vector<const KMoxDataType::Record*> byName;
        KMoxNameIndex positions;

        // May throw std::bad_alloc.
        void Hash()
        {
            // Rebuilt from scratch, because one insertion shifts the position of every later name.
            positions.Clear();
            for (std::size_t i = 0; i < byName.size(); ++i)
                positions.Add(byName[i]->name.View(), static_cast<std::int32_t>(i));
        }

        const KMoxDataType::Record* Find(std::string_view name) const
        {
            std::int32_t at = 0;
            // When positions knows the name it yields an index into byName, and the record in that
            // slot is the answer.
            return positions.Find(name, at) ? byName[static_cast<std::size_t>(at)] : nullptr;
        }
    };

    static std::vector<const KMoxDataType::Record*>::const_iterator
    LowerBound(const std::vector<const KMoxDataType::Record*>& byName, std::string_view name)
    {
        // Names compare by string_view ordering, byte by byte, so case matters and a prefix sorts
        // first: Vector comes before Vector2, which comes before Vector3D.
        return std::lower_bound(byName.begin(), byName.end(), name,
                                [](const KMoxDataType::Record* record, std::string_view wanted)
                                { return record->name.View() < wanted; });
    }

    // Mutable so that the const Count and At can lock it.
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<KMoxDataType::Record>> records_; // in registration order
    // Every index ever published is kept until Clear, so no reader is left holding a freed one.
    std::vector<std::unique_ptr<Index>> indexes_;
    std::atomic<const Index*> current_{nullptr};
};

const KString& KMoxDataType::GetName() const noexcept
{
    // Static, so the reference returned for the invalid handle stays valid; no registered name is
    // empty, so it cannot be taken for a real type's name.
    static const KString empty;
    return record_ ? record_->name : empty;
}

KMoxBaseTypeId KMoxDataType::GetBaseTypeId() const noexcept
{
    // The invalid handle reports NoValue, the same id that compound and event types use.
    return record_ ? record_->baseTypeId : KMoxBaseTypeId::NoValue;
}

KMoxDataType RegisterDataType(std::string_view name, KMoxBaseTypeId baseTypeId)
{
    return KMoxDataTypeTable::Instance().Register(name, baseTypeId);
}

KMoxDataType RegisterDataType(const char* name, KMoxBaseTypeId baseTypeId)
{
    // A null pointer becomes the empty name, which registration refuses.
    return RegisterDataType(std::string_view(name ? name : ""), baseTypeId);
}

KMoxDataType RegisterDataType(const KString& name, KMoxBaseTypeId baseTypeId)
{
    return RegisterDataType(name.View(), baseTypeId);
}

KMoxDataType FindDataType(std::string_view name)
{
    return KMoxDataTypeTable::Instance().Find(name);
}

KMoxDataType FindDataType(const char* name)
{
    // A null pointer becomes the empty name, which never matches, since empty names are never
    // registered.
    return FindDataType(std::string_view(name ? name : ""));
}

KMoxDataType FindDataType(const KString& name)
{
    return FindDataType(name.View());
}

KMoxBaseTypeId GetBaseTypeId(KMoxDataType type) noexcept
{
    return type.GetBaseTypeId();
}

const KString& GetName(KMoxDataType type) noexcept
{
    return type.GetName();
}

void RegisterBuiltinDataTypes()
{
    constexpr std::size_t count = std::size(kBuiltinNames);
    // RegisterAll takes parallel spans, so the table of pairs is split into two arrays.
    std::array<std::string_view, count> names;
    std::array<KMoxBaseTypeId, count> baseTypeIds;
    std::array<KMoxDataType, count> registered;
    for (std::size_t i = 0; i < count; ++i)
    {
        names[i] = kBuiltinNames[i].name;
        baseTypeIds[i] = kBuiltinNames[i].baseTypeId;
    }
    // One batch means the whole built-in list publishes a single index; the handles left in
    // registered are not used.
    KMoxDataTypeTable::Instance().RegisterAll(names, baseTypeIds, registered);
}

void ClearDataTypes()
{
    KMoxDataTypeTable::Instance().Clear();
}

std::size_t GetDataTypeCount()
{
    return KMoxDataTypeTable::Instance().Count();
}

KMoxDataType GetDataType(std::size_t index)
{
    return KMoxDataTypeTable::Instance().At(index);
}

} // namespace moxsdk_2012_0
