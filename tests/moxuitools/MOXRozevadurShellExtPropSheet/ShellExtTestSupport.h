#pragma once
// What the extension's tests share: the loaded DLL, registry and file helpers, a data
// object that serves a drop list, the launch log of the stand-in programs, message boxes,
// windows and screenshots.

#include "ComSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <commctrl.h>
#include <functional>
#include <optional>
#include <shlobj.h>
#include <string>
#include <vector>

namespace shellext::test
{

struct ShellExtDll
{
    HMODULE module = nullptr;
    HRESULT(STDAPICALLTYPE* getClassObject)(REFCLSID, REFIID, void**) = nullptr;
    HRESULT(STDAPICALLTYPE* canUnloadNow)() = nullptr;
    HRESULT(STDAPICALLTYPE* registerServer)() = nullptr;
    HRESULT(STDAPICALLTYPE* unregisterServer)() = nullptr;
};
// Loaded once for the whole process and never unloaded.
const ShellExtDll& Dll();
// The build's DLL, or the installed one that MOX_INSTALLED_SHELLEXT_DLL names: the installer's
// test checks the extension as the setup registered it.
std::wstring DllPath();
std::optional<std::wstring> InstalledDllPath();
// The registry form of a class id; the property-sheet handler's by default.
std::wstring ClassIdText();
std::wstring ClassIdText(const CLSID& id);

// The fixed parts of the registration.
inline constexpr wchar_t kTestProgId[] = L"MoxTest.SceneFile";
std::wstring HandlerKeyUnder(const std::wstring& baseKey);

std::optional<std::wstring> ReadText(HKEY root, const std::wstring& key, const wchar_t* name);
bool KeyExists(HKEY root, const std::wstring& key);
void WriteValue(HKEY root, const std::wstring& key, const wchar_t* name, DWORD type,
                const void* data, DWORD bytes);
void WriteText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& text,
               DWORD type = REG_SZ);
void DeleteTree(HKEY root, const std::wstring& key);
inline constexpr wchar_t kPropertyHandlersKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertyHandlers\\.mox";
// Removes every trace of the handlers and of the test file type from the registry.
void ResetClassesRoot();

// Runs a program and waits for it; its exit code, or ~0u when it could not start.
DWORD RunAndWait(const std::wstring& commandLine);

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
std::string ReadFileBytes(const std::wstring& path);
std::wstring FixturePath(const std::wstring& name);
// A sample of the repository's examples folder.
std::wstring ExamplePath(const std::wstring& name);
// A fresh copy of the sample NAME.mox: reading a version 5 or 6 file may add a summary
// section to it, and the samples in the repository stay as they are.
std::wstring SampleCopy(const std::wstring& sample);
// A folder of the build tree for the tests' own files (created on first use).
std::wstring WorkDir();
std::wstring HostDir();
bool CopyInto(const std::wstring& from, const std::wstring& to);

// Tests of the objects the DLL serves: the DLL is loaded, and no test leaves an object alive.
class DllObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(Dll().module, nullptr) << "cannot load " << Narrow(DllPath());
        ASSERT_EQ(Dll().canUnloadNow(), S_OK) << "an earlier test left an object alive";
    }
    void TearDown() override { EXPECT_EQ(Dll().canUnloadNow(), S_OK); }
};

// A new object of a stream-initialised handler class (the property and thumbnail handlers).
ComPtr<IInitializeWithStream> NewStreamHandler(const CLSID& classId);

// A data object that serves CF_HDROP with the given files, or no CF_HDROP at all.
ComPtr<IDataObject> MakeDropData(const std::vector<std::wstring>& files, bool withDropList = true);

// The stand-in viewer and Notepad write one line per start into this log.
struct Launch
{
    std::wstring program;
    std::wstring commandLine;
};
class LaunchLog
{
public:
    LaunchLog();
    void Clear();
    // Waits until count starts were recorded (or a generous limit passed).
    std::vector<Launch> WaitFor(size_t count);
    std::vector<Launch> Read() const;

private:
    std::wstring path_;
};
void InstallStandIn(const std::wstring& programPath);

inline constexpr wchar_t kDefaultViewerDir[] =
    L"C:\\Program Files (x86)\\Corvanta\\MOX Rozevadur 2012";
inline constexpr wchar_t kInstallKey[] =
    L"Software\\Wow6432Node\\Corvanta\\Corvanta MOX Rozevadur 2012";
// No viewer at its default place and no installation key.
void RemoveViewerInstallation();

// Closes the message boxes with the given caption that appear while it lives and keeps
// their texts.
class MessageBoxCloser
{
public:
    explicit MessageBoxCloser(std::wstring caption);
    ~MessageBoxCloser();
    std::vector<std::wstring> Texts();

private:
    struct State;
    State* state_;
    HANDLE thread_;
};

void PumpMessages(std::chrono::milliseconds duration);
// Polls (pumping this thread's messages) until the condition holds or the limit passes.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20));
std::wstring WindowText(HWND window);
// The first descendant dialog that holds a control with this id and window class.
HWND FindDialogWithControl(HWND root, int controlId, const wchar_t* controlClass);

// Writes what the screen shows of the window as a PNG file; false on failure.
bool SaveWindowPng(HWND window, const std::wstring& path);
std::wstring ScreenshotPath(const std::wstring& name);

// The expected text of the page for a sample: its .report file, as UTF-16.
std::wstring ExpectedReport(const std::wstring& sample);

} // namespace shellext::test
