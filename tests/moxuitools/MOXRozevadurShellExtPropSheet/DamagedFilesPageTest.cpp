// The extension's page, as Explorer builds it, over damaged files: each sample cut at every
// sixteenth of its length, random bytes, counts far beyond the file and deep nesting. The DLL
// must survive every one, and the page shows an empty text box for each but the files whose
// format lets them be read in part (cut ASCII files).

#include "MoxDamagedFiles.h"
#include "ShellExtModule.h"
#include "ShellExtTestSupport.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace shellext::test
{
namespace
{

bool WriteWholeFile(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                               &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// Opens the page for one file through the class factory, the shell-extension interfaces and a
// property sheet, and gives the text it shows; the sheet is closed again.
std::wstring PageTextFor(const std::wstring& file)
{
    ComPtr<IClassFactory> factory;
    ComPtr<IShellExtInit> init;
    ComPtr<IShellPropSheetExt> extension;
    if (Dll().getClassObject(kHandlerClassId, IID_IClassFactory, factory.PutVoid()) != S_OK ||
        factory->CreateInstance(nullptr, IID_IShellExtInit, init.PutVoid()) != S_OK)
        return L"<no extension>";
    ComPtr<IDataObject> data = MakeDropData({file});
    if (init->Initialize(nullptr, data.Get(), HKEY_CLASSES_ROOT) != S_OK ||
        init->QueryInterface(IID_IShellPropSheetExt, extension.PutVoid()) != S_OK)
        return L"<not initialised>";
    HPROPSHEETPAGE page = nullptr;
    extension->AddPages(
        [](HPROPSHEETPAGE added, LPARAM parameter) -> BOOL
        {
            *reinterpret_cast<HPROPSHEETPAGE*>(parameter) = added;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&page));
    if (!page)
        return L"<no page>";
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_MODELESS;
    header.pszCaption = L"MOX damaged file";
    header.nPages = 1;
    header.phpage = &page;
    const HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    const HWND pageWindow =
        reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    PumpMessages(std::chrono::milliseconds(20));
    std::wstring text =
        pageWindow ? WindowText(GetDlgItem(pageWindow, IDC_INFORMATION_TEXT)) : L"<no page window>";
    if (sheet && IsWindow(sheet))
        DestroyWindow(sheet);
    PumpMessages(std::chrono::milliseconds(10));
    return text;
}

TEST(DamagedFilesPage, EveryDamagedFileGivesAnEmptyTextBox)
{
    ASSERT_NE(Dll().module, nullptr) << "cannot load " << Narrow(DllPath());
    const std::wstring path = WorkDir() + L"\\damaged.mox";
    int empty = 0, shown = 0;
    for (const auto& file : moxdamaged::DamagedFiles(MOX_TEST_FIXTURE_DIR))
    {
        SCOPED_TRACE(file.name);
        ASSERT_TRUE(WriteWholeFile(path, file.bytes));
        const std::wstring text = PageTextFor(path);
        if (!file.mayShowReport)
        {
            EXPECT_EQ(text, L"");
        }
        ++(text.empty() ? empty : shown);
    }
    DeleteFileW(path.c_str());
    EXPECT_EQ(Dll().canUnloadNow(), S_OK);
    std::printf("damaged files: %d empty text boxes, %d partly readable files with a report\n",
                empty, shown);
}

} // namespace
} // namespace shellext::test
