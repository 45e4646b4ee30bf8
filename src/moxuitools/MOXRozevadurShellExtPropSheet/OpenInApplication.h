#pragma once
// The page's two buttons: open the file in the companion viewer or in Notepad.

#include <windows.h>

namespace shellext
{

inline constexpr char kDefaultViewerPathAnsi[] =
    "C:\\Program Files (x86)\\Corvanta\\MOX Rozevadur 2012\\MOXRozevadurUI.exe";
inline constexpr wchar_t kDefaultViewerPath[] =
    L"C:\\Program Files (x86)\\Corvanta\\MOX Rozevadur 2012\\MOXRozevadurUI.exe";
inline constexpr wchar_t kInstallKey[] =
    L"Software\\Wow6432Node\\Corvanta\\Corvanta MOX Rozevadur 2012";
inline constexpr wchar_t kInstallValue[] = L"InstallDir";

// Starts the viewer with the file and "/ViewerOnly"; TRUE when it was started. Shows
// "Error: Application not found" when the viewer cannot be located.
BOOL OpenInViewer(const wchar_t* path);
// Starts Notepad with the file.
void OpenInNotepad(const wchar_t* path);

} // namespace shellext
