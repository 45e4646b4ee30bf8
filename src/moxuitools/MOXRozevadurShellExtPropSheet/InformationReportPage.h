#pragma once
// The Windows side of the information report: the binary/ASCII test on the UTF-16 path,
// the Notepad button's state, and the report text as UTF-16 for the edit control.

#include <windows.h>

#include <memory>

namespace moxsdk_2012_0
{
class KMoxObjectManager;
}

namespace shellext
{

// Enables the dialog's Notepad button for an ASCII file and disables it otherwise, then
// builds the report through the manager. Null when the file could not be opened (or there
// is no manager).
std::unique_ptr<wchar_t[]> BuildInformationReport(HWND dialog, const wchar_t* path,
                                                  moxsdk_2012_0::KMoxObjectManager* manager);

} // namespace shellext
