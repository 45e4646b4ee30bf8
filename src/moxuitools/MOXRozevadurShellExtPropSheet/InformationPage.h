#pragma once
// The "MOX Information" page: its dialog procedure and its page callback.

#include <windows.h>

#include <commctrl.h>

namespace shellext
{

// While the page's dialog exists it carries the FilePropSheetExt that owns it.
inline constexpr wchar_t kPageWindowProperty[] = L"MOXShellExtPropSheetHandler";

INT_PTR CALLBACK InformationPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
UINT CALLBACK InformationPageCallback(HWND window, UINT message, LPPROPSHEETPAGEW page);

} // namespace shellext
