#pragma once
// The root of the library: every library object is created through a manager, registered in
// it and unregistered from it when destroyed. A manager owns the format registry, the library
// container and (once asked for) the plug-in container. The first manager of the process
// registers the classes and the named data types; the last one destroyed removes them.
//
// Managers are created and destroyed on one thread at a time; nothing is locked.

#include "core/KMoxArray.h"
#include "core/KMoxClassInfo.h"
#include "core/KMoxObject.h"
#include "core/KMoxObjectHost.h"
#include "io/KMoxIOStatus.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

namespace moxsdk_2012_0
{

class KMoxFormatRegistry;
class KMoxIOSettings;
class KMoxLibraryContainer;
class KMoxObject;
class KMoxPluginContainer;

// The object lists that registration keeps.
enum class KMoxObjectKind : int
{
    All,
    Node,
    NodeAttribute,
    Texture,
    Document,
    Scene,
    SurfaceMaterial,
    Count
};

class KMoxObjectManager final : public KMoxObjectHost
{
public:
    // Status codes of the manager.
    static constexpr int ObjectNotFound = 0;   // "Object not found"
    static constexpr int NameAlreadyInUse = 1; // "Name already in use"

    // A new manager, or none when memory runs out.
    static KMoxObjectManager* Create();
    // Destroys every object still registered and the manager itself.
    void Destroy();

    KMoxObjectManager(const KMoxObjectManager&) = delete;
    KMoxObjectManager& operator=(const KMoxObjectManager&) = delete;

    // Makes an object of a class through its constructor function, gives it the class id (the
    // source's, when a source is given), registers it and, with a container, connects it as
    // the container's child. None when the constructor gives nothing or not a library object.
    // The caller disposes of the object with Destroy (or leaves it to the manager).
    KMoxObject* CreateObject(KMoxClassId classId, const char* name, KMoxObject* container = nullptr,
                             const KMoxObject* source = nullptr);
    // The same for a class with a class-id variable; none when the result is not a T.
    template <class T> T* Create(const char* name, KMoxObject* container = nullptr)
    {
        KMoxObject* object = CreateObject(T::ClassId, name, container);
        return object && object->Is(T::ClassId) ? static_cast<T*>(object) : nullptr;
    }

    // Adds an object to the all-objects list and to every kind list whose class it is. False
    // for none, for an object that is not a library object, or when a list cannot grow.
    bool RegisterObject(KMoxObject* object);
    // Removes the object's first occurrence from each list.
    void UnregisterObject(KMoxObject* object) override;
    KMoxObjectManager* GetObjectManager() noexcept override { return this; }

    std::int32_t GetObjectCount(KMoxObjectKind kind = KMoxObjectKind::All) const noexcept;
    KMoxObject* GetObject(std::int32_t index,
                          KMoxObjectKind kind = KMoxObjectKind::All) const noexcept;

    KMoxFormatRegistry* GetFormatRegistry() noexcept { return formatRegistry_.get(); }
    // The options tree every new settings object starts from, built on first use; null when
    // memory runs out.
    // Shared by the settings that read through it, which keep it alive.
    std::shared_ptr<const KMoxIOSettings> GetSettingsShape();
    KMoxIOStatus& GetStatus() noexcept { return status_; }
    KMoxLibraryContainer& GetLibraryContainer() noexcept { return *libraries_; }
    // Created on first use.
    KMoxPluginContainer& GetPluginContainer();

    // Process-wide state.
    static std::int32_t GetLiveManagerCount() noexcept;
    static KMoxObjectManager* GetFirstManager() noexcept;

private:
    KMoxObjectManager();
    ~KMoxObjectManager();

    void CreateLibraryObjects();
    void DestroyRegisteredObjects();
    void DestroyAllOfKind(KMoxObjectKind kind, bool recursive);
    KMoxArray<KMoxObject*>& List(KMoxObjectKind kind) noexcept
    {
        return lists_[static_cast<std::size_t>(kind)];
    }
    const KMoxArray<KMoxObject*>& List(KMoxObjectKind kind) const noexcept
    {
        return lists_[static_cast<std::size_t>(kind)];
    }

    std::array<KMoxArray<KMoxObject*>, static_cast<std::size_t>(KMoxObjectKind::Count)> lists_;
    KMoxIOStatus status_;
    std::unique_ptr<KMoxPluginContainer> plugins_;
    std::unique_ptr<KMoxFormatRegistry> formatRegistry_;
    std::unique_ptr<KMoxLibraryContainer> libraries_;
    std::once_flag settingsShapeOnce_;
    std::shared_ptr<const KMoxIOSettings> settingsShape_;
};

// Owns a manager and destroys it when it goes.
struct KMoxObjectManagerDeleter
{
    void operator()(KMoxObjectManager* manager) const
    {
        if (manager)
            manager->Destroy();
    }
};
using KMoxObjectManagerPtr = std::unique_ptr<KMoxObjectManager, KMoxObjectManagerDeleter>;

} // namespace moxsdk_2012_0
