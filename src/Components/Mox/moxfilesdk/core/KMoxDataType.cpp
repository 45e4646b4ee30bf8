#include "core/KMoxDataType.h"

#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace moxsdk_2012_0
{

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

static_assert(std::size(kBuiltinNames) == kMoxBuiltinDataTypeCount);

} // namespace

class KMoxDataTypeTable
{
public:
    static KMoxDataTypeTable& Instance()
    {
        static KMoxDataTypeTable table;
        return table;
    }

    KMoxDataType Register(std::string_view name, KMoxBaseTypeId baseTypeId)
    {
        if (name.empty() || static_cast<std::uint32_t>(baseTypeId) >= kMoxBaseTypeIdCount)
            return KMoxDataType();
        std::lock_guard lock(mutex_);
        const std::size_t at = LowerBound(name);
        if (at < names_.size() && Name(at) == name)
        {
            const KMoxDataType::Record* existing = records_[names_[at].index].get();
            return existing->baseTypeId == baseTypeId ? KMoxDataType(existing) : KMoxDataType();
        }
        try
        {
            if (names_.size() == names_.capacity())
                names_.reserve(names_.capacity() + kNameTableBlock);
            records_.push_back(
                std::make_unique<KMoxDataType::Record>(KMoxDataType::Record{name, baseTypeId}));
        }
        catch (const std::bad_alloc&)
        {
            return KMoxDataType();
        }
        const auto index = static_cast<std::uint32_t>(records_.size() - 1);
        // Cannot throw: the capacity was made above.
        names_.insert(names_.begin() + static_cast<std::ptrdiff_t>(at), NameEntry{index});
        return KMoxDataType(records_.back().get());
    }

    KMoxDataType Find(std::string_view name) const
    {
        std::lock_guard lock(mutex_);
        const std::size_t at = LowerBound(name);
        if (at < names_.size() && Name(at) == name)
            return KMoxDataType(records_[names_[at].index].get());
        return KMoxDataType();
    }

    void Clear()
    {
        std::lock_guard lock(mutex_);
        names_.clear();
        names_.shrink_to_fit();
        records_.clear();
        records_.shrink_to_fit();
    }

    std::size_t Count() const
    {
        std::lock_guard lock(mutex_);
        return records_.size();
    }

    KMoxDataType At(std::size_t index) const
    {
        std::lock_guard lock(mutex_);
        return index < records_.size() ? KMoxDataType(records_[index].get()) : KMoxDataType();
    }

private:
    static constexpr std::size_t kNameTableBlock = 64;

    // Kept sorted by name, byte for byte; the index leads to the record in registration order.
    struct NameEntry
    {
        std::uint32_t index;
    };

    std::string_view Name(std::size_t at) const { return records_[names_[at].index]->name.View(); }

    std::size_t LowerBound(std::string_view name) const
    {
        std::size_t low = 0;
        std::size_t high = names_.size();
        while (low < high)
        {
            const std::size_t mid = low + (high - low) / 2;
            if (Name(mid) < name)
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    }

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<KMoxDataType::Record>> records_;
    std::vector<NameEntry> names_;
};

const KString& KMoxDataType::GetName() const noexcept
{
    static const KString empty;
    return record_ ? record_->name : empty;
}

KMoxBaseTypeId KMoxDataType::GetBaseTypeId() const noexcept
{
    return record_ ? record_->baseTypeId : KMoxBaseTypeId::NoValue;
}

KMoxDataType RegisterDataType(std::string_view name, KMoxBaseTypeId baseTypeId)
{
    return KMoxDataTypeTable::Instance().Register(name, baseTypeId);
}

KMoxDataType RegisterDataType(const char* name, KMoxBaseTypeId baseTypeId)
{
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
    for (const BuiltinName& builtin : kBuiltinNames)
        RegisterDataType(builtin.name, builtin.baseTypeId);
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
