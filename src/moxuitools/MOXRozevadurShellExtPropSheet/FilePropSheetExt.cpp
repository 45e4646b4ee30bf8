/*
 * The shell's property-sheet handler. Initialize reads the selection from the data object as a
 * drop list and keeps the path of exactly one file. AddPages builds one dialog page whose
 * parameter points back at this object. The page procedures in InformationPage reach the path and
 * the object manager through that pointer. The extra reference AddPages takes keeps the object
 * alive until the page's release callback. A module lock and the manager are held from
 * construction to destruction.
 */
#include "FilePropSheetExt.h"

#include "ComSupport.h"
#include "InformationPage.h"
#include "ShellExtModule.h"
#include "resource.h"

#include <commctrl.h>
#include <shellapi.h>
#include <utility>

namespace shellext
{
namespace
{

constexpr wchar_t kPageTitle[] = L"MOX Information";

// The page description as Windows Vista and later lay it out: the mingw-w64 headers end
// before its last member, the header bitmap.
struct PageDescription
{
    PROPSHEETPAGEW page;
    HBITMAP headerBitmap;
};
// dwSize is taken from this struct, so the assertion stops a build whose layout would give the
// page code a different size.
static_assert(sizeof(PageDescription) == 104, "the page description of 64-bit Windows");

// Frees the medium only after Hold, which is called once GetData has filled it.
class StorageMedium
{
public:
    StorageMedium() noexcept = default;
    StorageMedium(const StorageMedium&) = delete;
    StorageMedium& operator=(const StorageMedium&) = delete;
    ~StorageMedium()
    {
        if (held_)
            ReleaseStgMedium(&medium_);
    }
    STGMEDIUM* Put() noexcept { return &medium_; }
    void Hold() noexcept { held_ = true; }
    const STGMEDIUM& Get() const noexcept { return medium_; }

private:
    STGMEDIUM medium_{};
    bool held_ = false;
};

// A null handle or a failed lock gives a null pointer, and only a successful lock is unlocked.
class GlobalLockGuard
{
public:
    explicit GlobalLockGuard(HGLOBAL memory) noexcept
        : memory_(memory), pointer_(memory ? GlobalLock(memory) : nullptr)
    {
    }
    GlobalLockGuard(const GlobalLockGuard&) = delete;
    GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;
    ~GlobalLockGuard()
    {
        if (pointer_)
            GlobalUnlock(memory_);
    }
    void* Get() const noexcept { return pointer_; }

private:
    HGLOBAL memory_;
    void* pointer_;
};

} // namespace

FilePropSheetExt::FilePropSheetExt() noexcept : pageTitle_(kPageTitle)
{
    LockModule();
    manager_ = CreatePageObjectManager();
}

FilePropSheetExt::~FilePropSheetExt()
{
    // The library's manager is destroyed before the module lock goes, so the module cannot count
    // as unloadable while it exists.
    manager_.reset();
    UnlockModule();
}

STDMETHODIMP FilePropSheetExt::QueryInterface(REFIID id, void** result) noexcept
{
    // IUnknown answers with the first entry, the IShellPropSheetExt pointer.
    static const InterfaceEntry<FilePropSheetExt> interfaces[] = {
        {&IID_IShellPropSheetExt,
         [](FilePropSheetExt& o) -> IUnknown* { return static_cast<IShellPropSheetExt*>(&o); }},
        {&IID_IShellExtInit,
         [](FilePropSheetExt& o) -> IUnknown* { return static_cast<IShellExtInit*>(&o); }},
    };
    return QueryInterfaceFromTable(*this, interfaces, id, result);
}

STDMETHODIMP_(ULONG) FilePropSheetExt::AddRef() noexcept
{
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

STDMETHODIMP_(ULONG) FilePropSheetExt::Release() noexcept
{
    const auto count = static_cast<ULONG>(InterlockedDecrement(&references_));
    if (count == 0)
        delete this;
    return count;
}

STDMETHODIMP FilePropSheetExt::Initialize(PCIDLIST_ABSOLUTE, IDataObject* data, HKEY) noexcept
{
    if (!data)
        return E_INVALIDARG;
    // Cleared first, so any failing return below leaves an empty path rather than the previous
    // one.
    path_[0] = L'\0';
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    StorageMedium medium;
    if (FAILED(data->GetData(&format, medium.Put())))
        return E_FAIL;
    // Reached only after GetData succeeded; on failure the medium holds nothing to release.
    medium.Hold();
    if (medium.Get().tymed != TYMED_HGLOBAL)
        return E_FAIL;
    GlobalLockGuard lock(medium.Get().hGlobal);
    const auto drop = static_cast<HDROP>(lock.Get());
    // The index 0xFFFFFFFF asks for the file count, so a selection of zero files or of several
    // files is refused.
    if (!drop || DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) != 1)
        return E_FAIL;
    // A cut path would name another file.
    if (DragQueryFileW(drop, 0, nullptr, 0) >= kPathCapacity)
        return E_FAIL;
    // The length check above leaves room for the terminator; for example, 259 characters fill all
    // 260 slots. A zero return or an empty first character still fails and resets the path.
    if (DragQueryFileW(drop, 0, path_, kPathCapacity) == 0 || path_[0] == L'\0')
    {
        path_[0] = L'\0';
        return E_FAIL;
    }
    return S_OK;
}

STDMETHODIMP FilePropSheetExt::AddPages(LPFNSVADDPROPSHEETPAGE addPage, LPARAM parameter) noexcept
{
    if (!addPage)
        return E_INVALIDARG;
    PageDescription description{};
    PROPSHEETPAGEW& page = description.page;
    // The extended size is passed, so headerBitmap (left zero) is part of the description that is
    // read.
    page.dwSize = sizeof description;
    page.dwFlags = PSP_USETITLE | PSP_USECALLBACK;
    page.hInstance = ModuleInstance();
    // The dialog template comes from this module's resources, through hInstance above.
    page.pszTemplate = MAKEINTRESOURCEW(IDD_MOX_INFORMATION);
    page.pszTitle = pageTitle_;
    page.pfnDlgProc = InformationPageProc;
    // Stored as the IShellExtInit base pointer, because OwnerOf casts back from that exact base; a
    // different base would land at the wrong address.
    page.lParam = reinterpret_cast<LPARAM>(static_cast<IShellExtInit*>(this));
    page.pfnCallback = InformationPageCallback;
    const HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page);
    if (!handle)
        return E_OUTOFMEMORY;
    // The page's release callback gives this reference back, also when the page is refused
    // and destroyed here, so the count ends where it started.
    AddRef();
    if (!addPage(handle, parameter))
    {
        DestroyPropertySheetPage(handle);
        return E_FAIL;
    }
    return S_OK;
}

STDMETHODIMP FilePropSheetExt::ReplacePage(EXPPS, LPFNSVADDPROPSHEETPAGE, LPARAM) noexcept
{
    // Replacing standard pages is not supported.
    return E_NOTIMPL;
}

} // namespace shellext
