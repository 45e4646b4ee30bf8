/*
 * A COM class factory that creates objects through the creation function it was given. Its
 * reference count frees it at zero, and it holds one module lock from construction to destruction,
 * with LockServer adding or removing more.
 */
#include "ClassFactory.h"

#include "ComSupport.h"
#include "ShellExtModule.h"

namespace shellext
{

ClassFactory::ClassFactory(CreateFunction create) noexcept : create_(create)
{
    // Balanced by the destructor, so the module counts as busy while any factory exists.
    LockModule();
}

ClassFactory::~ClassFactory()
{
    UnlockModule();
}

STDMETHODIMP ClassFactory::QueryInterface(REFIID id, void** result) noexcept
{
    static const InterfaceEntry<ClassFactory> interfaces[] = {
        {&IID_IClassFactory, [](ClassFactory& f) -> IUnknown* { return &f; }},
    };
    return QueryInterfaceFromTable(*this, interfaces, id, result);
}

STDMETHODIMP_(ULONG) ClassFactory::AddRef() noexcept
{
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

STDMETHODIMP_(ULONG) ClassFactory::Release() noexcept
{
    // The count comes from the interlocked result, not from references_, which may already be
    // freed after delete.
    const auto count = static_cast<ULONG>(InterlockedDecrement(&references_));
    if (count == 0)
        delete this;
    return count;
}

STDMETHODIMP ClassFactory::CreateInstance(IUnknown* outer, REFIID id, void** result) noexcept
{
    if (!result)
        return E_POINTER;
    *result = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // The creation function fills result and returns its HRESULT.
    return create_(id, result);
}

STDMETHODIMP ClassFactory::LockServer(BOOL lock) noexcept
{
    // Each lock must be matched by an unlock call.
    if (lock)
        LockModule();
    else
        UnlockModule();
    return S_OK;
}

} // namespace shellext
