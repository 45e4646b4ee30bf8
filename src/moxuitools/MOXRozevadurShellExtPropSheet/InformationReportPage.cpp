#include "InformationReportPage.h"

#include "facts/InformationReport.h"
#include "resource.h"

#include <climits>
#include <cstdio>
#include <string>

namespace shellext
{
namespace
{

constexpr size_t kFileStartBytes = 30;

// Read in text mode as the C runtime gives it; a file that does not open counts as binary.
bool IsBinaryPath(const wchar_t* path)
{
    std::FILE* file = _wfopen(path, L"r");
    if (!file)
        return true;
    char start[kFileStartBytes + 1] = {};
    std::fread(start, 1, kFileStartBytes, file);
    std::fclose(file);
    return moxsdk_2012_0::IsBinaryFileStart(start);
}

std::string ToUtf8(const wchar_t* text)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return {};
    std::string result(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), bytes, nullptr, nullptr);
    result.resize(static_cast<size_t>(bytes) - 1);
    return result;
}

std::unique_ptr<wchar_t[]> ToNewUtf16(std::string_view utf8)
{
    if (utf8.size() > static_cast<size_t>(INT_MAX - 1))
        return nullptr;
    const int length = static_cast<int>(utf8.size());
    const int units =
        length == 0 ? 0 : MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    auto text = std::make_unique<wchar_t[]>(static_cast<size_t>(units) + 1);
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, text.get(), units);
    text[static_cast<size_t>(units)] = L'\0';
    return text;
}

} // namespace

std::unique_ptr<wchar_t[]> BuildInformationReport(HWND dialog, const wchar_t* path,
                                                  moxsdk_2012_0::KMoxObjectManager* manager)
{
    if (!path)
        return nullptr;
    const auto enableNotepad = [dialog](bool isBinary)
    { EnableWindow(GetDlgItem(dialog, IDC_LOAD_IN_NOTEPAD), isBinary ? FALSE : TRUE); };
    if (!manager)
    {
        enableNotepad(IsBinaryPath(path));
        return nullptr;
    }
    // Explorer's process must survive anything the report meets, memory exhaustion included.
    try
    {
        // The format test reads the first bytes through the importer's open file: one open
        // per file. A file that did not open is tested on its own.
        moxsdk_2012_0::FileFactsSource source{ToUtf8(path)};
        source.detectFormat = true;
        const auto report = moxsdk_2012_0::BuildInformationReportText(*manager, source, false);
        enableNotepad(report.opened ? report.binary : IsBinaryPath(path));
        if (!report.opened)
            return nullptr;
        return ToNewUtf16(report.text.View());
    }
    catch (...)
    {
        enableNotepad(IsBinaryPath(path));
        return nullptr;
    }
}

} // namespace shellext
