/*
 * Holds the module's instance handle and lock count, and exports the COM entry points. DllMain
 * records the handle at load; DllGetClassObject builds a class factory for any served class;
 * DllCanUnloadNow refuses while any lock is held, and the handlers take their locks in their
 * constructors.
 */
#include "ShellExtModule.h"

#include "ClassFactory.h"
#include "ServedClasses.h"

#include <new>

namespace shellext
{
namespace
{
HINSTANCE g_moduleInstance = nullptr;
volatile LONG g_moduleLockCount = 0;
} // namespace

HINSTANCE ModuleInstance()
{
    return g_moduleInstance;
}

void LockModule()
{
    InterlockedIncrement(&g_moduleLockCount);
}

void UnlockModule()
{
    InterlockedDecrement(&g_moduleLockCount);
}

LONG ModuleLockCount()
{
    // Comparing with 0 and exchanging with 0 never changes the count, so this is an atomic read.
    return InterlockedCompareExchange(&g_moduleLockCount, 0, 0);
}

} // namespace shellext

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
    {
        shellext::g_moduleInstance = instance;
        // Thread attach and detach notifications are turned off.
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID classId, REFIID interfaceId, LPVOID* result)
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    const shellext::ServedClass* served = shellext::FindServedClass(classId);
    if (!served)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) shellext::ClassFactory(served->create);
    if (!factory)
        return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(interfaceId, result);
    // Drops the factory's initial reference; on a failed QueryInterface this deletes the factory.
    factory->Release();
    return hr;
}

STDAPI DllCanUnloadNow()
{
    // S_FALSE keeps the module loaded while any handler or other lock holder is alive.
    return shellext::ModuleLockCount() > 0 ? S_FALSE : S_OK;
}
