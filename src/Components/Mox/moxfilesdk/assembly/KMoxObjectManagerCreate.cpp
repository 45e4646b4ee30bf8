// Where the library is assembled: the object layer knows no reader, so the first manager of
// the process installs the built-in readers above it. Anything that creates a manager links
// this layer and gets a library that reads scene files.

#include "core/MoxMemory.h"
#include "io/KMoxFormatRegistry.h"
#include "io/KMoxObjectManager.h"
#include "readers/KMoxNativeSceneReader.h"

#include <new>

namespace moxsdk_2012_0
{

KMoxObjectManager* KMoxObjectManager::Create()
{
    if (!KMoxFormatRegistry::GetNativeReaderFactory())
        KMoxFormatRegistry::SetNativeReaderFactory(&CreateNativeMoxReader);
    if (!MoxAllocationAllowed(sizeof(KMoxObjectManager)))
        return nullptr;
    return new (std::nothrow) KMoxObjectManager();
}

} // namespace moxsdk_2012_0
