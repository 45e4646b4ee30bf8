#pragma once
// The property handler: Explorer's Details pane, columns, tooltips and Windows Search read a
// scene's facts through it. Every property is read-only.

#include "PropertyValues.h"

#include <windows.h>

#include <propsys.h>
#include <shobjidl.h>

namespace shellext
{

class ScenePropertyHandler final : public IPropertyStore,
                                   public IPropertyStoreCapabilities,
                                   public IInitializeWithStream
{
public:
    // Starts with one reference and takes a module lock.
    ScenePropertyHandler() noexcept;
    ScenePropertyHandler(const ScenePropertyHandler&) = delete;
    ScenePropertyHandler& operator=(const ScenePropertyHandler&) = delete;

    STDMETHODIMP QueryInterface(REFIID id, void** result) noexcept override;
    STDMETHODIMP_(ULONG) AddRef() noexcept override;
    STDMETHODIMP_(ULONG) Release() noexcept override;

    // IInitializeWithStream: reads the facts once; a stream that holds no readable scene, or
    // whose reads fail, leaves the store empty and still succeeds. Asking for write access is
    // refused.
    STDMETHODIMP Initialize(IStream* stream, DWORD mode) noexcept override;

    // IPropertyStore
    STDMETHODIMP GetCount(DWORD* count) noexcept override;
    STDMETHODIMP GetAt(DWORD index, PROPERTYKEY* key) noexcept override;
    STDMETHODIMP GetValue(REFPROPERTYKEY key, PROPVARIANT* value) noexcept override;
    STDMETHODIMP SetValue(REFPROPERTYKEY key, REFPROPVARIANT value) noexcept override;
    STDMETHODIMP Commit() noexcept override;

    // IPropertyStoreCapabilities
    STDMETHODIMP IsPropertyWritable(REFPROPERTYKEY key) noexcept override;

private:
    ~ScenePropertyHandler();

    volatile LONG references_ = 1;
    bool initialized_ = false;
    PropertyValues values_;
};

} // namespace shellext
