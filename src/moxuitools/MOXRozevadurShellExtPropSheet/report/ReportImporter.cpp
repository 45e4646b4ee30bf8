/*
 * Opens a scene file or in-memory bytes with an importer set up for reports, and converts file
 * text to UTF-8. OpenReportImporter returns either an initialized importer, owned through
 * ReportImporterDeleter, or a failure code and text taken from the importer's status.
 */
#include "ReportImporter.h"

#include "container/KMoxMemoryStream.h"
#include "io/KMoxImporter.h"
#include "platform/Platform.h"

namespace moxsdk_2012_0
{

void ReportImporterDeleter::operator()(KMoxImporter* importer) const
{
    // Importers are released through Destroy, not delete.
    if (importer)
        importer->Destroy(false, false);
}

ReportImporter OpenReportImporter(KMoxObjectManager& manager, const ReportSource& source)
{
    ReportImporter result;
    ReportImporterPtr importer(KMoxImporter::Create(&manager, ""));
    if (!importer)
    {
        // failureCode keeps its default here; only the text says why.
        result.failureText = "Out of memory";
        return result;
    }
    importer->SetReadContentCounts(true);
    importer->SetReadGlobalSettings(true);
    importer->SetReadOnly(source.readOnly);
    // With bytes, the importer reads a memory stream over them; otherwise it opens the path.
    const bool initialized =
        source.bytes ? importer->InitializeFromStream(std::make_unique<KMoxMemoryStream>(
                           std::span<const std::uint8_t>(*source.bytes)))
                     : importer->Initialize(source.utf8Path.c_str(), 0, nullptr);
    if (!initialized)
    {
        // Code and text come from the importer's status after the failed initialization; the
        // importer is then destroyed when its pointer goes out of scope.
        result.failureCode = importer->GetStatus().GetCode();
        result.failureText = importer->GetStatus().GetText();
        return result;
    }
    result.importer = std::move(importer);
    return result;
}

KString FileTextAsUtf8(const KString& fileText)
{
    // Text already valid as UTF-8 is returned as is; any other text is read in the ANSI code page
    // and converted through UTF-16.
    if (platform::IsValidUtf8(fileText.View()))
        return fileText;
    return KString(platform::Utf16ToUtf8(platform::AnsiToUtf16(fileText.View())));
}

} // namespace moxsdk_2012_0
