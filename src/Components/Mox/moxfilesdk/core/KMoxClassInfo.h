#pragma once
// Run-time class records of library objects. A class id is a handle on the record; records
// live in the process-wide class registry (KMoxClassRegistry.h) from registration until the
// last object manager unregisters every class.

#include "core/KString.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace moxsdk_2012_0
{

class KMoxObject;
class KMoxObjectManager;

// Makes a new object of a class, owned by the caller until the manager registers it; none
// when it cannot. source, when given, is the object the new one starts as a copy of.
using KMoxObjectConstructor = KMoxObject* (*)(KMoxObjectManager& manager, const char* name,
                                              const KMoxObject* source);

// Whatever a subsystem attaches to a class; owned by the class record.
class KMoxClassExtra
{
public:
    virtual ~KMoxClassExtra() = default;
};

class KMoxClassInfo
{
public:
    KString className;
    const KMoxClassInfo* parent = nullptr;
    KMoxObjectConstructor constructor = nullptr;
    KString fileTypeName;
    KString fileSubTypeName;
    KString objectNamePrefix;
    std::vector<std::unique_ptr<KMoxClassExtra>> extraData;
    // A finished object of the class that new objects read their properties through instead
    // of building them one by one; set once after registration, then only read.
    std::shared_ptr<const KMoxObject> shape;
    // Objects of the class are made and destroyed by managers on any thread.
    std::atomic<std::uint32_t> instanceCount{0};
};

class KMoxClassId
{
public:
    constexpr KMoxClassId() noexcept = default;
    constexpr explicit KMoxClassId(const KMoxClassInfo* info) noexcept : info_(info) {}

    bool IsValid() const noexcept { return info_ != nullptr; }
    explicit operator bool() const noexcept { return IsValid(); }
    const KMoxClassInfo* GetInfo() const noexcept { return info_; }

    // True when this class is other or derives from it; false when either is invalid.
    bool Is(KMoxClassId other) const noexcept
    {
        if (!other.info_)
            return false;
        for (const KMoxClassInfo* c = info_; c; c = c->parent)
            if (c == other.info_)
                return true;
        return false;
    }

    // Empty texts, no parent and no constructor for the invalid id.
    const KString& GetName() const noexcept;
    KMoxClassId GetParent() const noexcept { return KMoxClassId(info_ ? info_->parent : nullptr); }
    KMoxObjectConstructor GetConstructor() const noexcept
    {
        return info_ ? info_->constructor : nullptr;
    }
    const KString& GetFileTypeName() const noexcept;
    const KString& GetFileSubTypeName() const noexcept;
    const KString& GetObjectNamePrefix() const noexcept;
    // The class's shape; null for a class without one and for the invalid id.
    std::shared_ptr<const KMoxObject> GetShape() const
    {
        return info_ ? info_->shape : nullptr;
    }
    std::uint32_t GetInstanceCount() const noexcept { return info_ ? info_->instanceCount.load() : 0; }

    friend constexpr bool operator==(KMoxClassId a, KMoxClassId b) noexcept = default;

private:
    const KMoxClassInfo* info_ = nullptr;
};

} // namespace moxsdk_2012_0
