#pragma once
// The process-wide class registry. The object manager fills it when the first manager of the
// process is created and empties it when the last one is destroyed; nothing is locked.

#include "core/KMoxClassInfo.h"

#include <cstddef>
#include <string_view>

namespace moxsdk_2012_0
{

struct KMoxClassDescription
{
    const char* name = "";
    KMoxClassId parent;
    KMoxObjectConstructor constructor = nullptr;
    const char* fileTypeName = "";
    const char* fileSubTypeName = "";
    const char* objectNamePrefix = "";
};

// The invalid id for an empty name or a name that is already registered.
KMoxClassId RegisterObjectClass(const KMoxClassDescription& description);
// Forgets every class; every id given out before becomes invalid to use.
void UnregisterAllObjectClasses();

// Exact, case-sensitive lookup; the invalid id when no class has that name.
KMoxClassId FindObjectClass(std::string_view name);
// Registered classes in registration order.
std::size_t GetObjectClassCount();
KMoxClassId GetObjectClassAt(std::size_t index);

// Replaces the constructor of a registered class; false for the invalid id.
bool SetObjectClassConstructor(KMoxClassId classId, KMoxObjectConstructor constructor);
// Takes ownership of extra data for a class; false (and the data dropped) for the invalid id.
bool AddObjectClassExtra(KMoxClassId classId, std::unique_ptr<KMoxClassExtra> extra);

// Sets or (null) drops the shape of a registered class; false for the invalid id. Only while
// no object of the class is being made: the manager sets shapes right after registration.
bool SetObjectClassShape(KMoxClassId classId, std::shared_ptr<const KMoxObject> shape);

// Kept by the object manager for the objects it creates and destroys.
void CountObjectInstance(KMoxClassId classId, bool created);

} // namespace moxsdk_2012_0
