#pragma once
// What a manager keeps of libraries: the three library objects ("Mox Libraries" with its
// children "Mox System Libraries" and "Mox User   Libraries"), objects handed to the
// libraries, and the classes that have a file type.

#include "core/KMoxClassInfo.h"
#include "core/KMoxObjectRef.h"

#include <cstdint>
#include <vector>

namespace moxsdk_2012_0
{

class KMoxObject;

class KMoxLibraryContainer
{
public:
    static constexpr const char* RootLibraryName = "Mox Libraries";
    static constexpr const char* SystemLibraryName = "Mox System Libraries";
    static constexpr const char* UserLibraryName = "Mox User   Libraries"; // three blanks

    // None once destroyed.
    KMoxObject* GetRootLibrary() const noexcept { return root_.Get(); }
    KMoxObject* GetSystemLibrary() const noexcept { return system_.Get(); }
    KMoxObject* GetUserLibrary() const noexcept { return user_.Get(); }
    void SetLibraries(KMoxObject* root, KMoxObject* system, KMoxObject* user);

    // Objects handed to the libraries; the manager destroys those still alive first.
    void AddObject(KMoxObject* object);
    // The live objects, oldest first (destroyed ones drop out).
    std::vector<KMoxObject*> GetObjects() const;

    void AnnounceClass(KMoxClassId classId);
    std::int32_t GetAnnouncedClassCount() const noexcept
    {
        return static_cast<std::int32_t>(classes_.size());
    }
    KMoxClassId GetAnnouncedClass(std::int32_t index) const noexcept;

private:
    KMoxObjectRef root_;
    KMoxObjectRef system_;
    KMoxObjectRef user_;
    std::vector<KMoxObjectRef> objects_;
    std::vector<KMoxClassId> classes_;
};

} // namespace moxsdk_2012_0
