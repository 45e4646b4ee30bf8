// Wine's shell plays Explorer: the file's context menu opens its real Properties dialog,
// which finds the handler through the file type's ProgID.

#include "ShellExtTestSupport.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <thread>

namespace shellext::test
{
namespace
{

// Compared exactly against each tab's text to find the handler's page.
constexpr wchar_t kPageTitle[] = L"MOX Information";

// What the driver thread saw of the Properties dialog.
struct Observation
{
    bool sheetFound = false;
    bool tabFound = false;
    bool pageFound = false;
    std::wstring text;
    // Read from the button's enabled state; the test expects it true only for the ASCII sample.
    bool notepadEnabled = false;
    bool screenshotSaved = false;
};

// Carries this process's ID into the EnumWindows callback and the found window back out through
// its LPARAM.
struct SheetSearch
{
    DWORD process;
    HWND sheet;
};

// Takes the first visible top-level window of this process that has a tab control child; returning
// FALSE from the callback stops the enumeration there, and null means no such window yet.
HWND FindPropertiesSheet()
{
    SheetSearch search{GetCurrentProcessId(), nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL
        {
            auto* s = reinterpret_cast<SheetSearch*>(parameter);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == s->process && IsWindowVisible(window) &&
                FindWindowExW(window, nullptr, WC_TABCONTROLW, nullptr))
            {
                s->sheet = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.sheet;
}

// Tries up to 1500 times 20 ms apart, about 30 seconds plus the condition's own time, and gives up
// early once stop is set by the thread that opened the dialog.
bool Poll(const std::function<bool()>& condition, const volatile bool& stop)
{
    for (int i = 0; i < 1500 && !stop; ++i)
    {
        if (condition())
            return true;
        Sleep(20);
    }
    return false;
}

// Runs on a second thread: Wine's modal sheet runs its own loop on the calling thread, and
// only posted messages reach it safely from here.
void DriveSheet(Observation& seen, const std::wstring& screenshot, bool clickNotepad,
                LaunchLog& launches, const volatile bool& stop)
{
    HWND sheet = nullptr;
    // The lambda assigns sheet as it tests it, so the window found on the successful try is kept.
    seen.sheetFound = Poll([&] { return (sheet = FindPropertiesSheet()) != nullptr; }, stop);
    if (!seen.sheetFound)
        return;
    const HWND tabs = FindWindowExW(sheet, nullptr, WC_TABCONTROLW, nullptr);
    DWORD_PTR count = 0;
    // If the message fails or times out after 5 seconds, count stays 0, no tab is searched and
    // tabFound stays false.
    SendMessageTimeoutW(tabs, TCM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
    for (DWORD_PTR index = 0; index < count && !seen.tabFound; ++index)
    {
        wchar_t title[128] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = title;
        // Matches the buffer above, so a longer title is cut and cannot equal kPageTitle.
        item.cchTextMax = 128;
        DWORD_PTR ok = 0;
        SendMessageTimeoutW(tabs, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item),
                            SMTO_ABORTIFHUNG, 5000, &ok);
        if (std::wstring(title) == kPageTitle)
        {
            seen.tabFound = true;
            PostMessageW(sheet, PSM_SETCURSEL, index, 0);
        }
    }
    HWND page = nullptr;
    // The page is looked for only once its tab was selected, as the dialog holding the information
    // Edit control, and must also be visible.
    seen.pageFound =
        seen.tabFound && Poll(
                             [&]
                             {
                                 page = FindDialogWithControl(sheet, IDC_INFORMATION_TEXT, L"Edit");
                                 return page && IsWindowVisible(page);
                             },
                             stop);
    if (seen.pageFound)
    {
        // The text is read only after a fixed half-second pause, so the comparison sees whatever
        // the page shows by then.
        Sleep(500);
        const HWND edit = GetDlgItem(page, IDC_INFORMATION_TEXT);
        wchar_t text[8192] = {};
        DWORD_PTR copied = 0;
        // At most 8191 characters plus the terminator are copied; a longer report would reach the
        // comparison cut short.
        SendMessageTimeoutW(edit, WM_GETTEXT, 8192, reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 5000, &copied);
        seen.text = text;
        seen.notepadEnabled = IsWindowEnabled(GetDlgItem(page, IDC_LOAD_IN_NOTEPAD));
        seen.screenshotSaved = SaveWindowPng(sheet, screenshot);
        size_t expectedLaunches = 0;
        // The viewer is always clicked first and Notepad only when asked; each click waits until
        // the log holds one more launch, so the viewer's start lands at index 0 and Notepad's at
        // 1. A launch that never comes is left for the count check to catch.
        for (int control : {IDC_LOAD_IN_VIEWER, IDC_LOAD_IN_NOTEPAD})
        {
            if (control == IDC_LOAD_IN_NOTEPAD && !clickNotepad)
                continue;
            PostMessageW(page, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(page, control)));
            ++expectedLaunches;
            Poll([&] { return launches.Read().size() >= expectedLaunches; }, stop);
        }
    }
    // Pressed even when the page was not found, so the modal sheet closes and OpenProperties can
    // return.
    PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
}

// Turns the path into an item ID list, binds to its parent folder, asks it for the single child's
// context menu and invokes its properties verb; under Wine the call returns only once the sheet is
// closed. The item is freed on every path after parsing succeeds, and only after child, which
// points into it, is no longer used.
HRESULT OpenProperties(const std::wstring& file)
{
    PIDLIST_ABSOLUTE item = nullptr;
    HRESULT hr = SHParseDisplayName(file.c_str(), nullptr, &item, 0, nullptr);
    if (FAILED(hr))
        return hr;
    ComPtr<IShellFolder> folder;
    PCUITEMID_CHILD child = nullptr;
    ComPtr<IContextMenu> menu;
    hr = SHBindToParent(item, IID_IShellFolder, folder.PutVoid(), &child);
    if (SUCCEEDED(hr))
        hr = folder->GetUIObjectOf(nullptr, 1, &child, IID_IContextMenu, nullptr, menu.PutVoid());
    if (SUCCEEDED(hr))
    {
        CMINVOKECOMMANDINFO invoke{};
        invoke.cbSize = sizeof invoke;
        invoke.lpVerb = "properties";
        invoke.nShow = SW_SHOWNORMAL;
        hr = menu->InvokeCommand(&invoke);
    }
    CoTaskMemFree(item);
    return hr;
}

// Opens the Properties dialog of an ASCII and a binary sample through the shell and checks the
// page, with stand-ins for the viewer and Notepad behind its buttons.
void ExpectPageInPropertiesDialogs()
{
    LaunchLog launches;
    RemoveViewerInstallation();
    const std::wstring viewerDir = WorkDir() + L"\\shell viewer";
    // The page's buttons start programs from these paths; the registry's InstallDir below is what
    // puts viewerDir into the expected viewer command line.
    InstallStandIn(viewerDir + L"\\MOXRozevadurUI.exe");
    InstallStandIn(HostDir() + L"\\Notepad.exe");
    WriteText(HKEY_LOCAL_MACHINE, kInstallKey, L"InstallDir", viewerDir);

    const struct
    {
        const wchar_t* sample;
        bool ascii;
    } cases[] = {{L"scene-v71", false}, {L"scene-v71-ascii", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.sample));
        const std::wstring file = SampleCopy(c.sample);
        // Cleared per case so launch indices start at 0 for each sample.
        launches.Clear();
        Observation seen;
        // Set only after OpenProperties returns, which ends any Poll still waiting on the driver
        // thread.
        volatile bool stop = false;
        std::thread driver(
            [&]
            {
                DriveSheet(seen, ScreenshotPath(std::wstring(L"wine-shell-") + c.sample), c.ascii,
                           launches, stop);
            });
        const HRESULT hr = OpenProperties(file);
        stop = true;
        // Joined before seen is read, so the driver has finished writing it.
        driver.join();

        EXPECT_EQ(hr, S_OK);
        ASSERT_TRUE(seen.sheetFound);
        ASSERT_TRUE(seen.tabFound);
        ASSERT_TRUE(seen.pageFound);
        EXPECT_EQ(seen.text, ExpectedReport(c.sample));
        EXPECT_EQ(seen.notepadEnabled, c.ascii);
        EXPECT_TRUE(seen.screenshotSaved);
        const auto started = launches.Read();
        ASSERT_EQ(started.size(), c.ascii ? 2u : 1u);
        EXPECT_EQ(started[0].commandLine,
                  L"\"" + viewerDir + L"\\MOXRozevadurUI.exe\" \"" + file + L"\" \"/ViewerOnly\"");
        if (c.ascii)
        {
            EXPECT_EQ(started[1].commandLine, L"Notepad.exe \"" + file + L"\"");
        }
    }

    RemoveViewerInstallation();
}

TEST(WineShell, PropertiesDialogShowsTheMoxInformationPage)
{
    // A registration made by the setup is left alone; this test registers the built DLL itself.
    if (InstalledDllPath())
        GTEST_SKIP() << "the installed extension is registered by its setup";
    ASSERT_NE(Dll().module, nullptr) << "cannot load " << Narrow(DllPath());
    // Starts from an empty classes root, points .mox at the test ProgID, then registers silently
    // and checks the handler key landed under that ProgID.
    ResetClassesRoot();
    // Wine's shell looks for handlers under the file type's ProgID only.
    WriteText(HKEY_CLASSES_ROOT, L".mox", nullptr, kTestProgId);
    ASSERT_EQ(RunAndWait(L"regsvr32.exe /s \"" + DllPath() + L"\""), 0u);
    ASSERT_TRUE(KeyExists(HKEY_CLASSES_ROOT, HandlerKeyUnder(kTestProgId)));

    ExpectPageInPropertiesDialogs();

    // Unregisters and empties the classes root again so later tests start clean.
    EXPECT_EQ(RunAndWait(L"regsvr32.exe /u /s \"" + DllPath() + L"\""), 0u);
    ResetClassesRoot();
}

// Run by the installer's test after a silent install: the registry is the setup's, untouched
// here.
TEST(WineShell, InstalledExtensionShowsThePage)
{
    if (!InstalledDllPath())
        GTEST_SKIP() << "run by the installer's test";
    ASSERT_NE(Dll().module, nullptr) << "cannot load " << Narrow(DllPath());
    // Checks that the setup's registration maps .mox to the ProgID and points the class's
    // InprocServer32 at the DLL this test loads.
    ASSERT_EQ(ReadText(HKEY_CLASSES_ROOT, L".mox", nullptr), std::wstring(kTestProgId));
    ASSERT_TRUE(KeyExists(HKEY_CLASSES_ROOT, HandlerKeyUnder(kTestProgId)));
    EXPECT_EQ(
        ReadText(HKEY_CLASSES_ROOT, L"CLSID\\" + ClassIdText() + L"\\InprocServer32", nullptr),
        DllPath());

    ExpectPageInPropertiesDialogs();
}

} // namespace
} // namespace shellext::test
