/*
 * Starts the companion viewer or Notepad on a file. The viewer is looked for first at the fixed
 * install path, then as MOXRozevadurUI.exe in the install directory read from the registry. Each
 * command line is built in a fixed buffer with quoted arguments and started through CreateProcessW
 * without waiting.
 */
#include "OpenInApplication.h"

#include "RegistryKey.h"
#include "WideFormat.h"

#include <sys/stat.h>

namespace shellext
{
namespace
{

constexpr size_t kProgramPathCapacity = 1000;
constexpr size_t kCommandLineCapacity = 10000;
constexpr DWORD kInstallDirBytes = 1000;

void ShowNotFound()
{
    MessageBoxW(nullptr, L"Error: Application not found", L"MOX Rozevadur 2012", MB_OK);
}

bool FindViewer(wchar_t* programPath)
{
    struct _stat64i32 status;
    // Only checks that the default viewer file exists.
    if (_stat64i32(kDefaultViewerPathAnsi, &status) == 0)
    {
        FormatWide(programPath, kProgramPathCapacity, L"%ls", kDefaultViewerPath);
        return true;
    }
    RegistryKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kInstallKey, KEY_READ) != ERROR_SUCCESS)
        return false;
    // The registry value is the directory; the executable name is appended to it.
    if (ReadTextValue(key.Get(), kInstallValue, programPath, kInstallDirBytes) != ERROR_SUCCESS)
        return false;
    AppendWide(programPath, kProgramPathCapacity, L"\\MOXRozevadurUI.exe");
    return true;
}

// Handles are not inherited and nothing is waited for. A program path given as the
// application name is started as exactly that file, whatever blanks it holds.
bool StartProcess(const wchar_t* applicationName, wchar_t* commandLine)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(applicationName, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    // Both handles are closed at once, since nothing waits on the process.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

} // namespace

BOOL OpenInViewer(const wchar_t* path)
{
    if (!path)
        return FALSE;
    wchar_t programPath[kProgramPathCapacity] = {};
    if (!FindViewer(programPath))
    {
        ShowNotFound();
        return FALSE;
    }
    wchar_t commandLine[kCommandLineCapacity];
    // For a file D:\a b.mox the result is "<viewer>" "D:\a b.mox" "/ViewerOnly", with each token
    // quoted so blanks survive.
    FormatWide(commandLine, kCommandLineCapacity, L"\"%ls\"", programPath);
    for (const wchar_t* piece : {L" ", L"\"", path, L"\"", L" ", L"\"", L"/ViewerOnly", L"\""})
        AppendWide(commandLine, kCommandLineCapacity, piece);
    return StartProcess(programPath, commandLine) ? TRUE : FALSE;
}

void OpenInNotepad(const wchar_t* path)
{
    if (!path)
        return;
    wchar_t commandLine[kCommandLineCapacity];
    FormatWide(commandLine, kCommandLineCapacity, L"%ls", L"Notepad.exe");
    for (const wchar_t* piece : {L" ", L"\"", path, L"\""})
        AppendWide(commandLine, kCommandLineCapacity, piece);
    // With no application name, CreateProcessW takes the program from the command line's first
    // token and searches for it.
    StartProcess(nullptr, commandLine);
}

} // namespace shellext
