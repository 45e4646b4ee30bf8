#pragma once
// The class factory of the module's one class, FilePropSheetExt.

#include <windows.h>

#include <unknwn.h>

namespace shellext
{

class ClassFactory final : public IClassFactory
{
public:
    // Starts with one reference and holds one module lock for its whole life.
    ClassFactory() noexcept;
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    STDMETHODIMP QueryInterface(REFIID id, void** result) noexcept override;
    STDMETHODIMP_(ULONG) AddRef() noexcept override;
    STDMETHODIMP_(ULONG) Release() noexcept override;
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID id, void** result) noexcept override;
    STDMETHODIMP LockServer(BOOL lock) noexcept override;

private:
    ~ClassFactory();

    volatile LONG references_ = 1;
};

} // namespace shellext
