// This file defines IID_IThumbnailProvider, which mingw-w64's libuuid lacks.
#include <objbase.h>

#include <initguid.h>

#include <thumbcache.h>

#include "SceneThumbnailHandler.h"

#include "ComSupport.h"
#include "ShellExtModule.h"
#include "StreamFacts.h"
#include "ThumbnailBitmap.h"

namespace shellext
{

SceneThumbnailHandler::SceneThumbnailHandler() noexcept
{
    // Paired with UnlockModule in the destructor so the module stays loaded while this handler
    // exists.
    LockModule();
}

SceneThumbnailHandler::~SceneThumbnailHandler()
{
    UnlockModule();
}

STDMETHODIMP SceneThumbnailHandler::QueryInterface(REFIID id, void** result) noexcept
{
    static const InterfaceEntry<SceneThumbnailHandler> interfaces[] = {
        {&IID_IThumbnailProvider,
         [](SceneThumbnailHandler& o) -> IUnknown*
         { return static_cast<IThumbnailProvider*>(&o); }},
        {&IID_IInitializeWithStream,
         [](SceneThumbnailHandler& o) -> IUnknown*
         { return static_cast<IInitializeWithStream*>(&o); }},
    };
    // Only IThumbnailProvider and IInitializeWithStream are answered, plus whatever
    // QueryInterfaceFromTable answers itself.
    return QueryInterfaceFromTable(*this, interfaces, id, result);
}

STDMETHODIMP_(ULONG) SceneThumbnailHandler::AddRef() noexcept
{
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

STDMETHODIMP_(ULONG) SceneThumbnailHandler::Release() noexcept
{
    const auto count = static_cast<ULONG>(InterlockedDecrement(&references_));
    // The last Release deletes the object, which releases the module lock.
    if (count == 0)
        delete this;
    return count;
}

STDMETHODIMP SceneThumbnailHandler::Initialize(IStream* stream, DWORD mode) noexcept
{
    if (const HRESULT accepted = AcceptStreamInitialization(stream, mode, initialized_);
        accepted != S_OK)
        return accepted;
    try
    {
        // Only the picture is kept; the rest of the gathered facts are dropped when facts leaves
        // scope.
        if (auto facts = GatherStreamFacts(*stream))
            picture_ = std::move(facts->thumbnail);
    }
    catch (...)
    {
        // An exception during gathering leaves no picture, so GetThumbnail later reports a failed
        // extraction.
        picture_.reset();
    }
    return S_OK;
}

STDMETHODIMP SceneThumbnailHandler::GetThumbnail(UINT maxSide, HBITMAP* bitmap,
                                                 WTS_ALPHATYPE* alphaType) noexcept
{
    // The outputs are cleared right after the pointer check so every later failure leaves the
    // caller with a null bitmap and an unknown alpha type.
    if (!bitmap || !alphaType)
        return E_POINTER;
    *bitmap = nullptr;
    *alphaType = WTSAT_UNKNOWN;
    if (!initialized_)
        return E_UNEXPECTED;
    if (maxSide == 0)
        return E_INVALIDARG;
    if (!picture_)
        return WTS_E_FAILEDEXTRACTION;
    try
    {
        // The picture is scaled to fit maxSide on each call, since each call can ask for a
        // different size.
        const ThumbnailBitmap made = MakeThumbnailBitmap(*picture_, maxSide);
        if (!made.bitmap)
            return WTS_E_FAILEDEXTRACTION;
        *bitmap = made.bitmap;
        *alphaType = made.alphaType;
        return S_OK;
    }
    catch (...)
    {
        // Any exception while making the bitmap is reported as running out of memory.
        return E_OUTOFMEMORY;
    }
}

} // namespace shellext
