/*
 * Dialog procedure and page callback for the information page. WM_INITDIALOG recovers the owning
 * FilePropSheetExt from the page parameter, fills the text control with the report and stores the
 * owner as a window property. The two button commands read that property, and WM_DESTROY removes
 * it. The page callback's release message gives back the reference AddPages took.
 */
#include "InformationPage.h"

#include "FilePropSheetExt.h"
#include "InformationReportPage.h"
#include "OpenInApplication.h"
#include "resource.h"

namespace shellext
{
namespace
{

// Tab stop in dialog units, so report columns line up.
constexpr UINT kTabStopDialogUnits = 60;
constexpr WORD kLeftMarginPixels = 6;

// The page parameter is the object's primary (IShellExtInit) pointer.
FilePropSheetExt* OwnerOf(const PROPSHEETPAGEW* page)
{
    if (!page || !page->lParam)
        return nullptr;
    // Mirrors AddPages: from LPARAM to IShellExtInit*, then down to the class.
    return static_cast<FilePropSheetExt*>(reinterpret_cast<IShellExtInit*>(page->lParam));
}

void InitializePage(HWND dialog, const PROPSHEETPAGEW* page)
{
    FilePropSheetExt* owner = OwnerOf(page);
    if (!owner)
        return;
    const HWND text = GetDlgItem(dialog, IDC_INFORMATION_TEXT);
    UINT tabStop = kTabStopDialogUnits;
    SendMessageW(text, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
    SendMessageW(text, EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(kLeftMarginPixels, 0));
    // A null report leaves the control's template text in place.
    if (const auto report = BuildInformationReport(dialog, owner->Path(), owner->ObjectManager()))
        SetWindowTextW(text, report.get());
    // Set even when there is no report, so both buttons still open the file.
    SetPropW(dialog, kPageWindowProperty, static_cast<HANDLE>(owner));
}

void OpenFrom(HWND dialog, WORD control)
{
    // When initialization found no owner, no property exists and the buttons do nothing.
    const auto* owner = static_cast<const FilePropSheetExt*>(GetPropW(dialog, kPageWindowProperty));
    if (!owner)
        return;
    if (control == IDC_LOAD_IN_VIEWER)
        OpenInViewer(owner->Path());
    else
        OpenInNotepad(owner->Path());
}

} // namespace

INT_PTR CALLBACK InformationPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_INITDIALOG:
        InitializePage(dialog, reinterpret_cast<const PROPSHEETPAGEW*>(lParam));
        return TRUE;
    case WM_COMMAND:
    {
        const WORD control = LOWORD(wParam);
        if (control != IDC_LOAD_IN_VIEWER && control != IDC_LOAD_IN_NOTEPAD)
            return FALSE;
        // Menus and accelerators carry no control window; only a real click opens.
        if (lParam)
            OpenFrom(dialog, control);
        return TRUE;
    }
    case WM_NOTIFY:
    {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header || header->code != static_cast<UINT>(PSN_APPLY))
            return FALSE;
        // The page has nothing to save, so Apply always succeeds.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    case WM_DESTROY:
        // The owner may be released after this, so the dialog must not keep pointing at it.
        RemovePropW(dialog, kPageWindowProperty);
        return TRUE;
    default:
        return FALSE;
    }
}

UINT CALLBACK InformationPageCallback(HWND, UINT message, LPPROPSHEETPAGEW page)
{
    switch (message)
    {
    case PSPCB_RELEASE:
        if (FilePropSheetExt* owner = OwnerOf(page))
            owner->Release();
        return 0;
    case PSPCB_CREATE:
        // Nonzero lets the page be created.
        return 1;
    default:
        return 0;
    }
}

} // namespace shellext
