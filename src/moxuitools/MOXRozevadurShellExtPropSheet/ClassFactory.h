#pragma once
// The class factory of any of the module's classes: it creates objects through the creation
// function of the class's entry in ServedClasses.

#include <windows.h>

#include <unknwn.h>

namespace shellext
{

class ClassFactory final : public IClassFactory
{
public:
    using CreateFunction = HRESULT (*)(REFIID id, void** result) noexcept;

    // Starts with one reference and holds one module lock for its whole life.
    explicit ClassFactory(CreateFunction create) noexcept;
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    STDMETHODIMP QueryInterface(REFIID id, void** result) noexcept override;
    STDMETHODIMP_(ULONG) AddRef() noexcept override;
    STDMETHODIMP_(ULONG) Release() noexcept override;
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID id, void** result) noexcept override;
    STDMETHODIMP LockServer(BOOL lock) noexcept override;

private:
    ~ClassFactory();

    CreateFunction create_;
    volatile LONG references_ = 1;
};

} // namespace shellext
