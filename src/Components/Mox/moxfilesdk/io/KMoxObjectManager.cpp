#include "io/KMoxObjectManager.h"

#include "core/KMoxClassRegistry.h"
#include "core/KMoxDataType.h"
#include "core/KMoxDocumentInfo.h"
#include "core/KMoxGlobalSettings.h"
#include "core/KMoxObject.h"
#include "core/KMoxThumbnail.h"
#include "core/MoxMemory.h"
#include "io/KMoxFormatRegistry.h"
#include "io/KMoxIOSettings.h"
#include "io/KMoxLibraryClasses.h"
#include "io/KMoxLibraryContainer.h"
#include "io/KMoxPluginContainer.h"

#include <atomic>
#include <mutex>
#include <new>

namespace moxsdk_2012_0
{

namespace
{

constexpr const char* kStatusTexts[] = {"Object not found", "Name already in use"};

// Managers come and go on several threads at once (Explorer opens every Properties dialog on
// a thread of its own): the first one registers the process-wide classes and data types and
// the last one removes them, so creation and destruction take turns. Reading the registries
// needs no lock: they do not change while any manager lives.
std::mutex gLifecycle;
std::atomic<std::int32_t> gLiveManagers{0};
std::atomic<KMoxObjectManager*> gFirstManager{nullptr};

// The kind lists in the order registration tests them, with their classes.
struct KindClass
{
    KMoxObjectKind kind;
    KMoxLibraryClass libraryClass;
};
constexpr KindClass kKindClasses[] = {
    {KMoxObjectKind::Node, KMoxLibraryClass::KMoxNode},
    {KMoxObjectKind::NodeAttribute, KMoxLibraryClass::KMoxNodeAttribute},
    {KMoxObjectKind::Texture, KMoxLibraryClass::KMoxTexture},
    {KMoxObjectKind::Document, KMoxLibraryClass::KMoxDocument},
    {KMoxObjectKind::Scene, KMoxLibraryClass::KMoxScene},
    {KMoxObjectKind::SurfaceMaterial, KMoxLibraryClass::KMoxSurfaceMaterial},
};

} // namespace

void KMoxObjectManager::Destroy()
{
    delete this;
}

std::int32_t KMoxObjectManager::GetLiveManagerCount() noexcept
{
    return gLiveManagers;
}

KMoxObjectManager* KMoxObjectManager::GetFirstManager() noexcept
{
    return gFirstManager;
}

namespace
{
// Readers make these for every file they read; new objects of the classes read their
// properties through one finished object, made when the classes are registered. Without
// memory for it, objects build their properties themselves.
template <class T> void MakeClassShape()
{
    if (!MoxAllocationAllowed(sizeof(T)))
        return;
    T* shape = new (std::nothrow) T();
    if (!shape)
        return;
    shape->IndexTopLevelNames();
    try
    {
        SetObjectClassShape(T::ClassId,
                            std::shared_ptr<const KMoxObject>(shape, KMoxObjectDestroyer{}));
    }
    catch (const std::bad_alloc&)
    {
        // The shared pointer has destroyed the shape.
    }
}

void MakeClassShapes()
{
    MakeClassShape<KMoxDocumentInfo>();
    MakeClassShape<KMoxGlobalSettings>();
    MakeClassShape<KMoxThumbnail>();
}

void DropClassShapes()
{
    for (const KMoxClassId id :
         {KMoxDocumentInfo::ClassId, KMoxGlobalSettings::ClassId, KMoxThumbnail::ClassId})
        SetObjectClassShape(id, nullptr);
}
} // namespace

KMoxObjectManager::KMoxObjectManager() : status_(kStatusTexts)
{
    std::lock_guard lifecycle(gLifecycle);
    const bool first = gLiveManagers == 0;
    if (first)
        gFirstManager = this;

    libraries_ = std::make_unique<KMoxLibraryContainer>();
    formatRegistry_ = std::make_unique<KMoxFormatRegistry>();

    if (first)
    {
        RegisterLibraryClasses();
        RegisterBuiltinDataTypes();
        MakeClassShapes();
    }
    for (std::size_t i = 0; i < GetObjectClassCount(); ++i)
    {
        const KMoxClassId id = GetObjectClassAt(i);
        if (!id.GetFileTypeName().IsEmpty())
            libraries_->AnnounceClass(id);
    }
    CreateLibraryObjects();
    ++gLiveManagers;
}

void KMoxObjectManager::CreateLibraryObjects()
{
    const KMoxClassId library = LibraryClassId(KMoxLibraryClass::KMoxLibrary);
    KMoxObject* root = CreateObject(library, KMoxLibraryContainer::RootLibraryName);
    KMoxObject* system = CreateObject(library, KMoxLibraryContainer::SystemLibraryName, root);
    KMoxObject* user = CreateObject(library, KMoxLibraryContainer::UserLibraryName, root);
    libraries_->SetLibraries(root, system, user);
}

KMoxObjectManager::~KMoxObjectManager()
{
    std::lock_guard lifecycle(gLifecycle);
    settingsShape_.reset();
    for (KMoxObject* object : libraries_->GetObjects())
        object->Destroy();
    for (KMoxObject* library : {libraries_->GetUserLibrary(), libraries_->GetSystemLibrary(),
                                libraries_->GetRootLibrary()})
        if (library)
            library->Destroy();

    DestroyRegisteredObjects();
    for (auto& list : lists_)
        list.Clear();

    const bool last = gLiveManagers == 1;
    if (last)
    {
        DropClassShapes();
        ClearDataTypes();
        UnregisterLibraryClasses();
    }
    formatRegistry_.reset();
    libraries_.reset();
    plugins_.reset();
    if (last || gFirstManager == this)
        gFirstManager = nullptr;
    if (gLiveManagers > 0)
        --gLiveManagers;
}

std::shared_ptr<const KMoxIOSettings> KMoxObjectManager::GetSettingsShape()
{
    // Settings may be made on an importer's worker thread too.
    std::call_once(settingsShapeOnce_,
                   [this]
                   {
                       if (!MoxAllocationAllowed(sizeof(KMoxIOSettings)))
                           return;
                       auto* shape = new (std::nothrow) KMoxIOSettings();
                       if (!shape)
                           return;
                       if (formatRegistry_)
                           shape->FillFormatOptions(*formatRegistry_);
                       shape->IndexOptions();
                       try
                       {
                           settingsShape_.reset(shape, KMoxObjectDestroyer{});
                       }
                       catch (const std::bad_alloc&)
                       {
                           // reset has destroyed the shape; settings are then built in full.
                       }
                   });
    return settingsShape_;
}

void KMoxObjectManager::DestroyAllOfKind(KMoxObjectKind kind, bool recursive)
{
    KMoxArray<KMoxObject*>& list = List(kind);
    while (!list.IsEmpty())
    {
        KMoxObject* object = list[0];
        object->Destroy(recursive, false);
        // An object that failed to unregister must not hold the loop.
        if (!list.IsEmpty() && list[0] == object)
            UnregisterObject(object);
    }
}

void KMoxObjectManager::DestroyRegisteredObjects()
{
    DestroyAllOfKind(KMoxObjectKind::Scene, true);
    DestroyAllOfKind(KMoxObjectKind::Node, true);
    DestroyAllOfKind(KMoxObjectKind::Document, true);
    DestroyAllOfKind(KMoxObjectKind::All, false);
}

KMoxObject* KMoxObjectManager::CreateObject(KMoxClassId classId, const char* name,
                                            KMoxObject* container, const KMoxObject* source)
{
    const KMoxObjectConstructor construct = classId.GetConstructor();
    if (!construct)
        return nullptr;
    KMoxObject* object = construct(*this, name ? name : "", source);
    if (!object)
        return nullptr;
    if (!object->Is(KMoxObject::ClassId))
    {
        // Not a library object: nobody else could dispose of it.
        object->Destroy();
        return nullptr;
    }
    object->SetClassId(source ? source->GetClassId() : classId);
    // A constructor that copies the source takes its name too; the caller's name wins.
    object->SetName(name ? name : "");
    if (!RegisterObject(object))
    {
        object->Destroy();
        return nullptr;
    }
    object->countedClass_ = object->GetClassId();
    CountObjectInstance(object->countedClass_, true);
    if (container)
        container->ConnectChild(object);
    return object;
}

bool KMoxObjectManager::RegisterObject(KMoxObject* object)
{
    if (!object || !object->Is(KMoxObject::ClassId))
        return false;
    if (object->host_ == this)
        return true;
    if (object->host_)
        object->host_->UnregisterObject(object);

    // Every list the object joins gets its room first, so that it joins all or none.
    KMoxObjectKind kinds[std::size(kKindClasses) + 1];
    std::size_t count = 0;
    kinds[count++] = KMoxObjectKind::All;
    for (const KindClass& k : kKindClasses)
        if (object->Is(LibraryClassId(k.libraryClass)))
            kinds[count++] = k.kind;
    for (std::size_t i = 0; i < count; ++i)
        if (!List(kinds[i]).EnsureRoomForOne())
            return false;
    for (std::size_t i = 0; i < count; ++i)
        List(kinds[i]).Append(object);
    object->host_ = this;
    return true;
}

void KMoxObjectManager::UnregisterObject(KMoxObject* object)
{
    if (!object)
        return;
    for (auto& list : lists_)
        list.RemoveAt(list.Find(object));
    if (object->host_ == this)
    {
        object->host_ = nullptr;
        // Counted objects that leave the manager alive are no longer its to count.
        if (object->countedClass_)
        {
            CountObjectInstance(object->countedClass_, false);
            object->countedClass_ = {};
        }
    }
}

std::int32_t KMoxObjectManager::GetObjectCount(KMoxObjectKind kind) const noexcept
{
    const auto i = static_cast<std::size_t>(kind);
    return i < lists_.size() ? lists_[i].Count() : 0;
}

KMoxObject* KMoxObjectManager::GetObject(std::int32_t index, KMoxObjectKind kind) const noexcept
{
    const auto i = static_cast<std::size_t>(kind);
    if (i >= lists_.size() || index < 0 || index >= lists_[i].Count())
        return nullptr;
    return lists_[i][index];
}

KMoxPluginContainer& KMoxObjectManager::GetPluginContainer()
{
    if (!plugins_)
        plugins_ = std::make_unique<KMoxPluginContainer>();
    return *plugins_;
}

} // namespace moxsdk_2012_0
