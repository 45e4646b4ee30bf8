/*
 * Creates the page's library object manager, turning any exception into null, and destroys it
 * through Destroy rather than delete.
 */
#include "PageObjectManager.h"

#include "io/KMoxObjectManager.h"

namespace shellext
{

void ObjectManagerDestroyer::operator()(moxsdk_2012_0::KMoxObjectManager* manager) const noexcept
{
    if (manager)
        manager->Destroy();
}

ObjectManagerPtr CreatePageObjectManager() noexcept
{
    try
    {
        return ObjectManagerPtr(moxsdk_2012_0::KMoxObjectManager::Create());
    }
    catch (...)
    {
        return nullptr;
    }
}

} // namespace shellext
