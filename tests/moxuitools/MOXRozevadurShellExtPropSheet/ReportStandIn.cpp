// Temporary stand-in for the report road while the shared report builder does not exist:
// no object manager, and the "report" is the expected report stored beside the sample
// (NAME.report for NAME.mox). Only the tests' scaffolding build uses it.

#include "InformationReportPage.h"
#include "PageObjectManager.h"
#include "resource.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace shellext
{

void ObjectManagerDestroyer::operator()(moxsdk_2012_0::KMoxObjectManager*) const noexcept {}

ObjectManagerPtr CreatePageObjectManager() noexcept
{
    return nullptr;
}

std::unique_ptr<wchar_t[]> BuildInformationReport(HWND dialog, const wchar_t* path,
                                                  moxsdk_2012_0::KMoxObjectManager*)
{
    char start[31] = {};
    bool isBinary = true;
    if (std::FILE* file = _wfopen(path, L"r"))
    {
        std::fread(start, 1, 30, file);
        std::fclose(file);
        isBinary = std::strstr(start, "Binary") != nullptr;
    }
    EnableWindow(GetDlgItem(dialog, IDC_LOAD_IN_NOTEPAD), isBinary ? FALSE : TRUE);
    std::wstring reportPath(path);
    if (reportPath.size() < 4)
        return nullptr;
    reportPath.replace(reportPath.size() - 4, 4, L".report");
    std::FILE* file = _wfopen(reportPath.c_str(), L"rb");
    if (!file)
        return nullptr;
    std::string utf8;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        utf8.append(chunk, n);
    std::fclose(file);
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    auto text = std::make_unique<wchar_t[]>(static_cast<size_t>(units) + 1);
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.get(), units);
    text[static_cast<size_t>(units)] = L'\0';
    return text;
}

} // namespace shellext
