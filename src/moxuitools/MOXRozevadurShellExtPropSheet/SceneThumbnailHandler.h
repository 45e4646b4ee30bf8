#pragma once
// The thumbnail handler: Explorer shows a scene's own picture instead of the file type's icon.
// Explorer runs such handlers in a process of their own and hands them a stream.

#include "facts/SceneThumbnail.h"

#include <windows.h>

#include <optional>
#include <shobjidl.h>
#include <thumbcache.h>

namespace shellext
{

class SceneThumbnailHandler final : public IInitializeWithStream, public IThumbnailProvider
{
public:
    // Starts with one reference and takes a module lock.
    SceneThumbnailHandler() noexcept;
    SceneThumbnailHandler(const SceneThumbnailHandler&) = delete;
    SceneThumbnailHandler& operator=(const SceneThumbnailHandler&) = delete;

    STDMETHODIMP QueryInterface(REFIID id, void** result) noexcept override;
    STDMETHODIMP_(ULONG) AddRef() noexcept override;
    STDMETHODIMP_(ULONG) Release() noexcept override;

    // IInitializeWithStream: reads the scene's picture once, through the header road. A stream
    // without a readable scene or picture, or whose reads fail, is taken; GetThumbnail then
    // fails. Asking for write access is refused.
    STDMETHODIMP Initialize(IStream* stream, DWORD mode) noexcept override;

    // IThumbnailProvider: WTS_E_FAILEDEXTRACTION when there is no picture (Explorer then shows
    // the icon), E_UNEXPECTED before Initialize.
    STDMETHODIMP GetThumbnail(UINT maxSide, HBITMAP* bitmap,
                              WTS_ALPHATYPE* alphaType) noexcept override;

private:
    ~SceneThumbnailHandler();

    volatile LONG references_ = 1;
    bool initialized_ = false;
    std::optional<moxsdk_2012_0::SceneThumbnail> picture_;
};

} // namespace shellext
