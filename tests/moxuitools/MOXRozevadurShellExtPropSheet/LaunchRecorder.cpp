// Stands in for the viewer and for Notepad in the tests: records how it was started.

#include <windows.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    wchar_t logPath[MAX_PATH];
    // GetEnvironmentVariableW returns 0 when the variable is unset, and the size it needs when
    // MAX_PATH is too small, so both cases end the program with nothing logged.
    const DWORD logLength = GetEnvironmentVariableW(L"MOX_LAUNCH_LOG", logPath, MAX_PATH);
    if (logLength == 0 || logLength >= MAX_PATH)
        return 1;
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // One line per start: the recorder's own path, a tab, then the full command line as it was
    // received.
    const std::wstring line = std::wstring(self) + L"\t" + GetCommandLineW() + L"\n";
    // The first call only measures the UTF-8 length, and the second fills a string of exactly that
    // size.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), utf8.data(), bytes,
                        nullptr, nullptr);
    // FILE_APPEND_DATA with OPEN_ALWAYS adds to the log, so several starts give several lines; the
    // sharing flags let the test read the log while it is open.
    const HANDLE log = CreateFileW(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    WriteFile(log, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    CloseHandle(log);
    return 0;
}
