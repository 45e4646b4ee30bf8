/*
 * Tracks a manager's library objects, the objects handed to the libraries, and announced classes.
 * Every object is held through a KMoxObjectRef, so destroyed objects read as null instead of
 * dangling.
 */
#include "io/KMoxLibraryContainer.h"

#include <algorithm>

namespace moxsdk_2012_0
{

void KMoxLibraryContainer::SetLibraries(KMoxObject* root, KMoxObject* system, KMoxObject* user)
{
    root_ = KMoxObjectRef(root);
    system_ = KMoxObjectRef(system);
    user_ = KMoxObjectRef(user);
}

void KMoxLibraryContainer::AddObject(KMoxObject* object)
{
    if (!object)
        return;
    // Dead references are pruned first, so objects_ does not grow with destroyed entries.
    std::erase_if(objects_, [](const KMoxObjectRef& r) { return !r; });
    // An object already present is not added again, so each live object appears once, in the order
    // it was first added.
    if (std::none_of(objects_.begin(), objects_.end(),
                     [object](const KMoxObjectRef& r) { return r.Get() == object; }))
        objects_.emplace_back(object);
}

std::vector<KMoxObject*> KMoxLibraryContainer::GetObjects() const
{
    std::vector<KMoxObject*> live;
    for (const KMoxObjectRef& r : objects_)
        if (KMoxObject* o = r.Get())
            live.push_back(o);
    return live;
}

void KMoxLibraryContainer::AnnounceClass(KMoxClassId classId)
{
    // Invalid ids and repeats are ignored.
    if (classId && std::find(classes_.begin(), classes_.end(), classId) == classes_.end())
        classes_.push_back(classId);
}

KMoxClassId KMoxLibraryContainer::GetAnnouncedClass(std::int32_t index) const noexcept
{
    // A negative or too-large index gives an invalid id.
    return index >= 0 && static_cast<std::size_t>(index) < classes_.size()
               ? classes_[static_cast<std::size_t>(index)]
               : KMoxClassId();
}

} // namespace moxsdk_2012_0
