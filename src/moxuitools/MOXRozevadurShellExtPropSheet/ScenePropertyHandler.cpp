/*
 * A read-only COM property store over one scene file. Initialize gathers the stream's facts once
 * and turns them into values_; GetCount, GetAt and GetValue only read that store afterwards, and
 * SetValue and Commit always refuse. Each instance holds a module lock from construction to
 * destruction, so DllCanUnloadNow keeps the module loaded while any handler lives.
 */
#include "ScenePropertyHandler.h"

#include "ComSupport.h"
#include "SceneProperties.h"
#include "ShellExtModule.h"
#include "StreamFacts.h"

#include <new>

namespace shellext
{

ScenePropertyHandler::ScenePropertyHandler() noexcept
{
    LockModule();
}

ScenePropertyHandler::~ScenePropertyHandler()
{
    UnlockModule();
}

STDMETHODIMP ScenePropertyHandler::QueryInterface(REFIID id, void** result) noexcept
{
    // Maps each interface id the object answers to the matching base-class cast;
    // QueryInterfaceFromTable does the lookup.
    static const InterfaceEntry<ScenePropertyHandler> interfaces[] = {
        {&IID_IPropertyStore,
         [](ScenePropertyHandler& o) -> IUnknown* { return static_cast<IPropertyStore*>(&o); }},
        {&IID_IPropertyStoreCapabilities,
         [](ScenePropertyHandler& o) -> IUnknown*
         { return static_cast<IPropertyStoreCapabilities*>(&o); }},
        {&IID_IInitializeWithStream,
         [](ScenePropertyHandler& o) -> IUnknown*
         { return static_cast<IInitializeWithStream*>(&o); }},
    };
    return QueryInterfaceFromTable(*this, interfaces, id, result);
}

STDMETHODIMP_(ULONG) ScenePropertyHandler::AddRef() noexcept
{
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

STDMETHODIMP_(ULONG) ScenePropertyHandler::Release() noexcept
{
    const auto count = static_cast<ULONG>(InterlockedDecrement(&references_));
    // The last Release destroys the object, and its destructor drops the module lock.
    if (count == 0)
        delete this;
    return count;
}

STDMETHODIMP ScenePropertyHandler::Initialize(IStream* stream, DWORD mode) noexcept
{
    // Any result other than S_OK from AcceptStreamInitialization is passed back unchanged and no
    // facts are read.
    if (const HRESULT accepted = AcceptStreamInitialization(stream, mode, initialized_);
        accepted != S_OK)
        return accepted;
    try
    {
        // A stream without readable facts leaves values_ as it was, empty, and Initialize still
        // succeeds.
        if (const auto facts = GatherStreamFacts(*stream))
            values_ = ScenePropertyValues(*facts);
    }
    catch (...)
    {
        // Any exception from gathering or converting leaves an empty store instead of escaping
        // across the COM boundary.
        values_ = PropertyValues();
    }
    return S_OK;
}

STDMETHODIMP ScenePropertyHandler::GetCount(DWORD* count) noexcept
{
    if (!count)
        return E_POINTER;
    *count = static_cast<DWORD>(values_.Count());
    return S_OK;
}

STDMETHODIMP ScenePropertyHandler::GetAt(DWORD index, PROPERTYKEY* key) noexcept
{
    if (!key)
        return E_POINTER;
    if (index >= values_.Count())
    {
        *key = PROPERTYKEY{};
        return E_INVALIDARG;
    }
    *key = values_.KeyAt(index);
    return S_OK;
}

STDMETHODIMP ScenePropertyHandler::GetValue(REFPROPERTYKEY key, PROPVARIANT* value) noexcept
{
    if (!value)
        return E_POINTER;
    // Initializing first makes the output VT_EMPTY for a missing key and a clean target for
    // PropVariantCopy.
    PropVariantInit(value);
    // A property the file does not have is empty, not an error.
    const PROPVARIANT* held = values_.Find(key);
    return held ? PropVariantCopy(value, held) : S_OK;
}

STDMETHODIMP ScenePropertyHandler::SetValue(REFPROPERTYKEY, REFPROPVARIANT) noexcept
{
    return STG_E_ACCESSDENIED;
}

STDMETHODIMP ScenePropertyHandler::Commit() noexcept
{
    return STG_E_ACCESSDENIED;
}

STDMETHODIMP ScenePropertyHandler::IsPropertyWritable(REFPROPERTYKEY) noexcept
{
    // S_FALSE tells the caller no property is writable, matching SetValue's refusal.
    return S_FALSE;
}

} // namespace shellext
