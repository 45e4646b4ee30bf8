#pragma once
// The property-sheet handler object: takes the one selected file and adds the
// "MOX Information" page.

#include "PageObjectManager.h"

#include <windows.h>

#include <shlobj.h>

namespace shellext
{

class FilePropSheetExt final : public IShellExtInit, public IShellPropSheetExt
{
public:
    // Starts with one reference, takes a module lock and creates its object manager.
    FilePropSheetExt() noexcept;
    FilePropSheetExt(const FilePropSheetExt&) = delete;
    FilePropSheetExt& operator=(const FilePropSheetExt&) = delete;

    // IUnknown, reached through either interface.
    STDMETHODIMP QueryInterface(REFIID id, void** result) noexcept override;
    STDMETHODIMP_(ULONG) AddRef() noexcept override;
    STDMETHODIMP_(ULONG) Release() noexcept override;

    // IShellExtInit
    STDMETHODIMP Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data,
                            HKEY progId) noexcept override;

    // IShellPropSheetExt
    STDMETHODIMP AddPages(LPFNSVADDPROPSHEETPAGE addPage, LPARAM parameter) noexcept override;
    STDMETHODIMP ReplacePage(EXPPS pageId, LPFNSVADDPROPSHEETPAGE replaceWith,
                             LPARAM parameter) noexcept override;

    const wchar_t* Path() const noexcept { return path_; }
    moxsdk_2012_0::KMoxObjectManager* ObjectManager() const noexcept { return manager_.get(); }

    static constexpr size_t kPathCapacity = 260;

private:
    ~FilePropSheetExt();

    volatile LONG references_ = 1;
    wchar_t path_[kPathCapacity] = {};
    const wchar_t* pageTitle_;
    ObjectManagerPtr manager_;
};

} // namespace shellext
