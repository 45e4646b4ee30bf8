#include "ReportImporter.h"

#include "io/KMoxImporter.h"
#include "platform/Platform.h"

namespace moxsdk_2012_0
{

void ReportImporterDeleter::operator()(KMoxImporter* importer) const
{
    if (importer)
        importer->Destroy(false, false);
}

ReportImporter OpenReportImporter(KMoxObjectManager& manager, const std::string& utf8Path)
{
    ReportImporter result;
    ReportImporterPtr importer(KMoxImporter::Create(&manager, ""));
    if (!importer)
    {
        result.failureText = "Out of memory";
        return result;
    }
    importer->SetReadContentCounts(true);
    importer->SetReadGlobalSettings(true);
    if (!importer->Initialize(utf8Path.c_str(), 0, nullptr))
    {
        result.failureCode = importer->GetStatus().GetCode();
        result.failureText = importer->GetStatus().GetText();
        return result;
    }
    result.importer = std::move(importer);
    return result;
}

KString FileTextAsUtf8(const KString& fileText)
{
    if (platform::IsValidUtf8(fileText.View()))
        return fileText;
    return KString(platform::Utf16ToUtf8(platform::AnsiToUtf16(fileText.View())));
}

} // namespace moxsdk_2012_0
