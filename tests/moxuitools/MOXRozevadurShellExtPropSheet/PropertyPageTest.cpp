#include "InformationPage.h"
#include "ShellExtModule.h"
#include "ShellExtTestSupport.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace shellext::test
{
namespace
{

// A modeless property sheet with the extension's page for one file, as Explorer builds it:
// the test's own references to the extension are gone once the page holds its own.
class OpenSheet
{
public:
    // Uses EXPECT rather than ASSERT because a constructor cannot return early. A failed step
    // leaves Page() null, which the tests assert on.
    explicit OpenSheet(const std::wstring& file)
    {
        ComPtr<IClassFactory> factory;
        ComPtr<IShellExtInit> init;
        ComPtr<IShellPropSheetExt> extension;
        EXPECT_EQ(Dll().getClassObject(kHandlerClassId, IID_IClassFactory, factory.PutVoid()),
                  S_OK);
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IShellExtInit, init.PutVoid()), S_OK);
        ComPtr<IDataObject> data = MakeDropData({file});
        EXPECT_EQ(init->Initialize(nullptr, data.Get(), HKEY_CLASSES_ROOT), S_OK);
        EXPECT_EQ(init->QueryInterface(IID_IShellPropSheetExt, extension.PutVoid()), S_OK);
        HPROPSHEETPAGE page = nullptr;
        // The lambda captures nothing, so it converts to the add-page function pointer; it stores
        // the page handle through the LPARAM.
        EXPECT_EQ(extension->AddPages(
                      [](HPROPSHEETPAGE added, LPARAM parameter) -> BOOL
                      {
                          *reinterpret_cast<HPROPSHEETPAGE*>(parameter) = added;
                          return TRUE;
                      },
                      reinterpret_cast<LPARAM>(&page)),
                  S_OK);
        PROPSHEETHEADERW header{};
        header.dwSize = sizeof header;
        // PSH_MODELESS makes PropertySheetW return the sheet's window at once instead of running
        // its own message loop.
        header.dwFlags = PSH_MODELESS;
        header.pszCaption = L"MOX test sheet";
        header.nPages = 1;
        header.phpage = &page;
        sheet_ = reinterpret_cast<HWND>(PropertySheetW(&header));
        page_ = reinterpret_cast<HWND>(SendMessageW(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0));
        // Pumping lets the page handle its start-up messages and fill its text box before anything
        // is read.
        PumpMessages(std::chrono::milliseconds(300));
    }
    ~OpenSheet() { Close(); }
    OpenSheet(const OpenSheet&) = delete;
    OpenSheet& operator=(const OpenSheet&) = delete;

    // Can be called twice: sheet_ is cleared, and the destructor's later call then only pumps.
    // Pumping lets destruction run to the release of the page.
    void Close()
    {
        if (sheet_ && IsWindow(sheet_))
            DestroyWindow(sheet_);
        sheet_ = nullptr;
        PumpMessages(std::chrono::milliseconds(50));
    }
    HWND Sheet() const { return sheet_; }
    HWND Page() const { return page_; }
    std::wstring Text() const { return WindowText(GetDlgItem(page_, IDC_INFORMATION_TEXT)); }
    bool NotepadEnabled() const { return IsWindowEnabled(GetDlgItem(page_, IDC_LOAD_IN_NOTEPAD)); }
    // Sends the WM_COMMAND a real click would send: the control ID with BN_CLICKED, and the
    // button's window as lParam.
    void Click(int control) const
    {
        SendMessageW(page_, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(page_, control)));
    }

private:
    HWND sheet_ = nullptr;
    HWND page_ = nullptr;
};

class PropertyPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(Dll().module, nullptr) << "cannot load " << Narrow(DllPath());
        // No object may be left over from an earlier test, or the TearDown check would prove
        // nothing.
        ASSERT_EQ(Dll().canUnloadNow(), S_OK);
    }
    // Closing the sheet releases the page and so the last reference to the extension.
    void TearDown() override { EXPECT_EQ(Dll().canUnloadNow(), S_OK); }
};

TEST_F(PropertyPage, ShowsTheReportAndSetsTheNotepadButton)
{
    const std::wstring emptyFile = WorkDir() + L"\\empty.mox";
    // Creating and closing at once leaves a file of zero bytes.
    CloseHandle(CreateFileW(emptyFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    // Explorer hands over UTF-16; the library opens the file by its UTF-8 name.
    const std::wstring wideName = WorkDir() + L"\\\u00dcberfahrt \u00e9t\u00e9 \u6e2f.mox";
    ASSERT_TRUE(CopyInto(FixturePath(L"scene-v70.mox"), wideName));
    const struct
    {
        const char* name;
        std::wstring file;
        const wchar_t* report; // sample whose report the page shows; null: an empty box
        // True only for the ASCII sample and the empty file in the cases below.
        bool notepadEnabled;
        const wchar_t* screenshot;
    } cases[] = {
        {"binary", SampleCopy(L"scene-v71"), L"scene-v71", false, L"page-binary"},
        {"ASCII", SampleCopy(L"scene-v71-ascii"), L"scene-v71-ascii", true, L"page-ascii"},
        {"version 5 without a time mode", SampleCopy(L"scene-v58"), L"scene-v58", false, nullptr},
        {"names beyond ASCII", SampleCopy(L"names-encodings"), L"names-encodings", false, nullptr},
        {"name beyond ASCII", wideName, L"scene-v70", false, nullptr},
        {"damaged", SampleCopy(L"damaged-truncated"), nullptr, false, nullptr},
        {"empty file", emptyFile, nullptr, true, nullptr},
        {"missing file", WorkDir() + L"\\missing.mox", nullptr, false, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        OpenSheet sheet(c.file);
        ASSERT_TRUE(sheet.Page());
        EXPECT_EQ(sheet.Text(), c.report ? ExpectedReport(c.report) : L"");
        EXPECT_EQ(sheet.NotepadEnabled(), c.notepadEnabled);
        // The viewer button is enabled for every file, even damaged or missing ones.
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet.Page(), IDC_LOAD_IN_VIEWER)));
        if (c.screenshot)
        {
            EXPECT_TRUE(SaveWindowPng(sheet.Sheet(), ScreenshotPath(c.screenshot)));
        }
    }
}

TEST_F(PropertyPage, TwoSheetsAtOnceKeepTheirOwnReports)
{
    for (const bool closeFirstOpenedFirst : {true, false})
    {
        SCOPED_TRACE(closeFirstOpenedFirst ? "first closed first" : "second closed first");
        auto binary = std::make_unique<OpenSheet>(SampleCopy(L"scene-v70"));
        auto ascii = std::make_unique<OpenSheet>(SampleCopy(L"scene-v71-ascii"));
        EXPECT_EQ(binary->Text(), ExpectedReport(L"scene-v70"));
        EXPECT_EQ(ascii->Text(), ExpectedReport(L"scene-v71-ascii"));
        (closeFirstOpenedFirst ? binary : ascii).reset();
        // While the other sheet is still open, the DLL must refuse to unload. The loop closes the
        // sheets in both orders.
        EXPECT_EQ(Dll().canUnloadNow(), S_FALSE);
        (closeFirstOpenedFirst ? ascii : binary).reset();
    }
}

// Explorer opens every Properties dialog on a thread of its own: two files at the same moment
// build their reports on two threads, each with its own object manager. The two threads live
// through every round, as Explorer's do.
TEST_F(PropertyPage, TwoSheetsOnTwoThreadsAtOnceEachShowTheirFile)
{
    const std::wstring files[] = {SampleCopy(L"scene-v70"), SampleCopy(L"scene-v71-ascii")};
    const wchar_t* reports[] = {L"scene-v70", L"scene-v71-ascii"};
    // arrived rises by 4 per round: two opens, then two closes.
    constexpr int kRounds = 3;
    std::wstring texts[2][kRounds];
    std::atomic<int> arrived{0};
    // Waits for the other thread while answering messages: activating one thread's window
    // sends messages to the other thread's windows, and a thread that only blocked would
    // never answer them.
    const auto waitFor = [&arrived](int count)
    {
        while (arrived.load() < count)
        {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            Sleep(1);
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back(
            [&, i]
            {
                // Each thread has its own single-threaded apartment, as Explorer's dialog threads
                // do.
                CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
                for (int round = 0; round < kRounds; ++round)
                {
                    // The sheets open, and later close, in turn: Wine's window and text code
                    // faults now and then when two threads create or destroy dialogs at the
                    // same moment (a null pointer in memcmp, called from Wine's own DLLs).
                    waitFor(4 * round + i);
                    OpenSheet sheet(files[i]);
                    ++arrived;
                    // Both sheets are open at once, on their two threads, before either reads
                    // its text or closes.
                    waitFor(4 * round + 2);
                    texts[i][round] = sheet.Text();
                    waitFor(4 * round + 2 + i);
                    sheet.Close();
                    ++arrived;
                    waitFor(4 * round + 4);
                }
                CoUninitialize();
            });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < 2; ++i)
        for (int round = 0; round < kRounds; ++round)
            EXPECT_EQ(texts[i][round], ExpectedReport(reports[i]))
                << Narrow(files[i]) << " round " << round;
}

// Whether the page still carried the window property when its window was finally destroyed.
WNDPROC g_pageProcedure = nullptr;
// -1 means WM_NCDESTROY was not seen, 1 that the property was still set then, and 0 that it had
// been removed.
int g_propertyAtNcDestroy = -1;

// Subclass procedure: records the property at WM_NCDESTROY, then passes every message to the
// page's own procedure.
LRESULT CALLBACK WatchNcDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCDESTROY)
        g_propertyAtNcDestroy = GetPropW(window, kPageWindowProperty) ? 1 : 0;
    return CallWindowProcW(g_pageProcedure, window, message, wParam, lParam);
}

TEST_F(PropertyPage, DialogProcedureAnswersItsMessagesAndDropsTheProperty)
{
    LaunchLog launches;
    RemoveViewerInstallation();
    OpenSheet sheet(SampleCopy(L"scene-v71-ascii"));
    const HWND page = sheet.Page();
    ASSERT_TRUE(page);
    EXPECT_NE(GetPropW(page, kPageWindowProperty), nullptr);

    // Calls the page's dialog procedure directly, so its INT_PTR return can be checked, which
    // SendMessage would not show.
    const auto procedure = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(page, DWLP_DLGPROC));
    ASSERT_NE(procedure, nullptr);
    // NMHDR fields are the source window, the control ID and the notification code.
    NMHDR apply{sheet.Sheet(), 0, static_cast<UINT>(PSN_APPLY)};
    NMHDR activate{sheet.Sheet(), 0, static_cast<UINT>(PSN_SETACTIVE)};
    const struct
    {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        INT_PTR expected;
    } cases[] = {
        {"viewer from a menu", WM_COMMAND, MAKEWPARAM(IDC_LOAD_IN_VIEWER, 0), 0, TRUE},
        {"Notepad from an accelerator", WM_COMMAND, MAKEWPARAM(IDC_LOAD_IN_NOTEPAD, 1), 0, TRUE},
        {"another command", WM_COMMAND, MAKEWPARAM(IDOK, 0), 0, FALSE},
        {"apply", WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply), TRUE},
        {"another notification", WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&activate), FALSE},
        {"another message", WM_TIMER, 1, 0, FALSE},
    };
    for (const auto& c : cases)
    {
        // Presetting 77 shows whether apply really wrote PSNRET_NOERROR as its message result.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, 77);
        EXPECT_EQ(procedure(page, c.message, c.wParam, c.lParam), c.expected) << c.name;
        if (c.lParam == reinterpret_cast<LPARAM>(&apply))
        {
            EXPECT_EQ(GetWindowLongPtrW(page, DWLP_MSGRESULT), PSNRET_NOERROR);
        }
    }
    // Menu and accelerator commands start nothing: no message box for the missing viewer
    // was needed and no program recorded a start.
    EXPECT_TRUE(launches.Read().empty());

    g_propertyAtNcDestroy = -1;
    // Subclasses only now, so that only the destruction in Close passes through WatchNcDestroy.
    g_pageProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchNcDestroy)));
    sheet.Close();
    // The page must remove its window property before its window receives WM_NCDESTROY.
    EXPECT_EQ(g_propertyAtNcDestroy, 0);
}

// The viewer is looked for at its default place, then in the installation folder from the
// registry, including a REG_EXPAND_SZ value. A value of the wrong type, a value that is too long
// or no value at all gives a message box instead. Paths with blanks must be quoted on the command
// line.
TEST_F(PropertyPage, ButtonsStartTheViewerAndNotepad)
{
    LaunchLog launches;
    RemoveViewerInstallation();
    const std::wstring scenes = WorkDir() + L"\\scenes with blanks";
    const std::wstring file = scenes + L"\\a b.mox";
    ASSERT_TRUE(CopyInto(FixturePath(L"scene-v71-ascii.mox"), file));
    const std::wstring viewerDir = WorkDir() + L"\\viewer folder";
    InstallStandIn(viewerDir + L"\\MOXRozevadurUI.exe");
    InstallStandIn(HostDir() + L"\\Notepad.exe");
    SetEnvironmentVariableW(L"MOX_TEST_VIEWER_DIR", viewerDir.c_str());
    const std::wstring defaultViewer = std::wstring(kDefaultViewerDir) + L"\\MOXRozevadurUI.exe";
    const std::wstring installedViewer = viewerDir + L"\\MOXRozevadurUI.exe";
    // Only a REG_DWORD value to store, where text is expected.
    const DWORD number = 42;

    const struct
    {
        const char* name;
        std::function<void()> install;
        int button;
        std::wstring program; // empty: nothing starts and the message box shows
        std::wstring commandLine;
    } cases[] = {
        {"viewer at its default place", [&] { InstallStandIn(defaultViewer); }, IDC_LOAD_IN_VIEWER,
         defaultViewer, L"\"" + defaultViewer + L"\" \"" + file + L"\" \"/ViewerOnly\""},
        {"viewer from the installation folder",
         [&] { WriteText(HKEY_LOCAL_MACHINE, kInstallKey, L"InstallDir", viewerDir); },
         IDC_LOAD_IN_VIEWER, installedViewer,
         L"\"" + installedViewer + L"\" \"" + file + L"\" \"/ViewerOnly\""},
        {"installation folder with a variable",
         [&]
         {
             WriteText(HKEY_LOCAL_MACHINE, kInstallKey, L"InstallDir", L"%MOX_TEST_VIEWER_DIR%",
                       REG_EXPAND_SZ);
         },
         IDC_LOAD_IN_VIEWER, installedViewer,
         L"\"" + installedViewer + L"\" \"" + file + L"\" \"/ViewerOnly\""},
        {"installation value of another type",
         [&] {
             WriteValue(HKEY_LOCAL_MACHINE, kInstallKey, L"InstallDir", REG_DWORD, &number,
                        sizeof number);
         },
         IDC_LOAD_IN_VIEWER, L"", L""},
        {"installation value too long",
         [&]
         { WriteText(HKEY_LOCAL_MACHINE, kInstallKey, L"InstallDir", std::wstring(600, L'x')); },
         IDC_LOAD_IN_VIEWER, L"", L""},
        {"no installation", [] {}, IDC_LOAD_IN_VIEWER, L"", L""},
        {"Notepad", [] {}, IDC_LOAD_IN_NOTEPAD, HostDir() + L"\\Notepad.exe",
         L"Notepad.exe \"" + file + L"\""},
    };

    OpenSheet sheet(file);
    ASSERT_TRUE(sheet.Page());
    ASSERT_TRUE(sheet.NotepadEnabled());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts with no installation and an empty log, so nothing from an earlier case
        // decides the outcome.
        RemoveViewerInstallation();
        launches.Clear();
        c.install();
        // Closes message boxes with this caption while the click runs and collects their texts.
        MessageBoxCloser boxes(L"MOX Rozevadur 2012");
        sheet.Click(c.button);
        if (c.program.empty())
        {
            EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{L"Error: Application not found"});
            EXPECT_TRUE(launches.Read().empty());
            continue;
        }
        EXPECT_TRUE(boxes.Texts().empty());
        const auto started = launches.WaitFor(1);
        ASSERT_EQ(started.size(), 1u);
        // Paths are compared without regard to case.
        EXPECT_EQ(_wcsicmp(started[0].program.c_str(), c.program.c_str()), 0)
            << Narrow(started[0].program);
        EXPECT_EQ(started[0].commandLine, c.commandLine);
    }
    RemoveViewerInstallation();
}

} // namespace
} // namespace shellext::test
