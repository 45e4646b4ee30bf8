#pragma once
// The base of every library object: a name, a class id, child objects, and the property table.
//
// Library objects are made by the object manager (KMoxObjectManager::CreateObject) and disposed
// of with Destroy, never with delete. An object can take its defaults from another object: it
// then holds only the property records it has changed and reads every other one from that
// object.

#include "core/KMoxClassInfo.h"
#include "core/KMoxProperty.h"
#include "core/KString.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace moxsdk_2012_0
{

class KMoxObjectHost;
class KMoxObjectManager;
struct KMoxPropertyRecord;
struct KMoxPropertyNameIndex;

class KMoxObject
{
public:
    // Set while a manager has the class registered; invalid otherwise.
    static inline KMoxClassId ClassId;

    // Objects made outside a manager (tests, scratch objects) are disposed of with Destroy too.
    explicit KMoxObject(std::string_view name = {});
    KMoxObject(const KMoxObject&) = delete;
    KMoxObject& operator=(const KMoxObject&) = delete;

    virtual KMoxClassId GetClassId() const noexcept { return classId_; }
    // Unregisters the object from its manager, runs the class's destruct step and frees it.
    // recursive: child objects are destroyed too (else they are only disconnected).
    // dependents: objects that take their defaults from this one are destroyed too (else they
    // keep their own copies of what they read from it).
    virtual void Destroy(bool recursive = false, bool dependents = false);
    // True when the object's class is classId or derives from it.
    virtual bool Is(KMoxClassId classId) const noexcept { return GetClassId().Is(classId); }
    // Copies the name and every property (structure, labels, flags, values, limits, enum
    // items) from source; subclasses add their own members. False when source is this object.
    virtual bool Copy(const KMoxObject& source);

    void SetClassId(KMoxClassId classId) noexcept { classId_ = classId; }
    const KString& GetName() const noexcept { return name_; }
    void SetName(std::string_view name) { name_ = name; }
    // The manager that registered the object; none for an unregistered one.
    KMoxObjectManager* GetManager() const noexcept;

    // Child objects (a container and what it holds). An object has at most one parent;
    // connecting it elsewhere moves it. Loops are refused.
    bool ConnectChild(KMoxObject* child);
    bool DisconnectChild(KMoxObject* child);
    std::int32_t GetChildObjectCount() const noexcept
    {
        return static_cast<std::int32_t>(children_.size());
    }
    KMoxObject* GetChildObject(std::int32_t index) const noexcept;
    KMoxObject* GetParentObject() const noexcept { return parent_; }

    // Properties. Paths separate the levels of compound properties with "|".
    KMoxProperty FindProperty(std::string_view path) const noexcept;
    KMoxProperty CreateProperty(std::string_view name, KMoxDataType type,
                                std::string_view label = {}, bool reuseExisting = true,
                                bool* created = nullptr)
    {
        return KMoxProperty::Create(*this, name, type, label, reuseExisting, created);
    }
    std::int32_t GetPropertyCount() const noexcept;
    KMoxProperty GetProperty(std::int32_t index) const noexcept;

    // Defaults. Taking defaults starts the object afresh: what it held itself is dropped, it
    // then reads the defaults object's properties, and ConstructProperties adds the class's
    // properties that the defaults lack. The defaults object must not be this object or take
    // its own defaults from it. Null detaches (the object keeps copies of what it read).
    bool SetDefaults(KMoxObject* defaults);
    // Null for an object that reads through a shared shape (ReadThrough): the shape is not
    // the object's to change.
    KMoxObject* GetDefaults() const noexcept { return defaultsListed_ ? defaults_ : nullptr; }
    // Whether this object holds its own record of a property (rather than its defaults').
    bool HoldsPropertyRecord(std::int32_t propertyId) const noexcept;
    std::size_t GetOwnPropertyRecordCount() const noexcept;

    // What KMoxObjectRef tracks: cleared when the object goes away.
    const std::shared_ptr<KMoxObject*>& WeakCell();

    // Indexes the names of the top-level properties for the objects that read through this
    // one, which then find them without a search. Only for a shape: the object must not
    // change its top-level properties afterwards. False when memory runs out (no index).
    bool IndexTopLevelNames() noexcept;

protected:
    virtual ~KMoxObject();

    // The class's destruct step; overrides do their part and then call the base's.
    virtual void Destruct(bool recursive, bool dependents);
    // Creates the class's properties. A property receives its creation value when it did not
    // exist before, or always when forceDefaults is set.
    virtual void ConstructProperties(bool forceDefaults);
    // Asked before a property value is written; false refuses the change.
    virtual bool OnPropertyChanging(const KMoxProperty& property, const KMoxValue& newValue);
    // Told after a property value was written.
    virtual void OnPropertyChanged(const KMoxProperty& property);
    // Starts the object afresh reading every property it does not hold itself from shape,
    // which the caller keeps alive as long as this object. Unlike SetDefaults the shape is
    // never written, not even its list of dependents, so one shape serves objects on many
    // threads.
    void ReadThrough(const KMoxObject& shape) noexcept;
    // Reads through the shape of the object's class, which this object then keeps alive;
    // false when the class has none (the caller then constructs its properties).
    bool ReadThroughClassShape();
    // This object's handle on the property that a handle of its shape names.
    KMoxProperty Bound(const KMoxProperty& shapeProperty) noexcept
    {
        return KMoxProperty(this, shapeProperty.GetId());
    }
    // The shape this object reads through, if it still does.
    const KMoxObject* ReadThroughShape() const noexcept
    {
        return defaultsListed_ ? nullptr : defaults_;
    }

private:
    friend class KMoxProperty;
    friend class KMoxObjectManager;

    // The record of an id, from this object or along its defaults.
    const KMoxPropertyRecord* FindRecord(std::int32_t id) const noexcept;
    // This object's own record of an id, copied from the defaults first when needed; id 0 is
    // the object's list of top-level properties. Null when no record of that id exists.
    KMoxPropertyRecord* OwnRecord(std::int32_t id);
    KMoxPropertyRecord* InsertOwnRecord(std::unique_ptr<KMoxPropertyRecord> record);
    KMoxProperty FindChildByName(std::int32_t parentId, std::string_view name) const noexcept;
    static std::int32_t NextPropertyId() noexcept;
    void CopyPropertyTree(const KMoxObject& source, std::int32_t sourceParent,
                          std::int32_t targetParent);
    bool CopyChangesOfSameShape(const KMoxObject& source);
    void ReleaseFromDefaults();
    void DetachEverything();

    KString name_;
    KMoxClassId classId_;
    KMoxClassId countedClass_; // the class whose instance count the manager raised for it
    KMoxObjectHost* host_ = nullptr;
    KMoxObject* parent_ = nullptr;
    std::vector<KMoxObject*> children_;
    KMoxObject* defaults_ = nullptr;
    bool defaultsListed_ = true; // false: read through a shape, not among its dependents
    std::vector<KMoxObject*> dependents_;
    std::vector<std::unique_ptr<KMoxPropertyRecord>> records_; // sorted by id
    std::shared_ptr<KMoxObject*> weakCell_;
    std::shared_ptr<const KMoxObject> classShape_;
    std::unique_ptr<const KMoxPropertyNameIndex> topLevelNames_;
};

// Deleter for owning library objects in RAII holders: calls Destroy.
struct KMoxObjectDestroyer
{
    void operator()(KMoxObject* object) const
    {
        if (object)
            object->Destroy();
    }
};
template <class T> using KMoxObjectPtr = std::unique_ptr<T, KMoxObjectDestroyer>;

} // namespace moxsdk_2012_0
