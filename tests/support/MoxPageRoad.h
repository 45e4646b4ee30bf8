#pragma once
// The property page's road over one file, shared by the importer fuzz target and the test that
// replays what it once found: the report exactly as the page builds it from the file on disk,
// then the same bytes through an importer over a memory stream, asked every query the report
// leaves out.

#include "facts/InformationReport.h"
#include "MoxFuzzRoads.h"

#include "container/KMoxMemoryStream.h"
#include "core/KMoxDocumentInfo.h"
#include "core/KMoxHeaderInfo.h"
#include "core/KMoxTakeSummary.h"
#include "io/KMoxImporter.h"
#include "io/KMoxObjectManager.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <span>
#include <string>

namespace moxfuzz
{

struct ImporterDeleter
{
    void operator()(moxsdk_2012_0::KMoxImporter* importer) const
    {
        if (importer)
            importer->Destroy(false, false);
    }
};

inline std::size_t EveryQuery(moxsdk_2012_0::KMoxImporter& importer)
{
    using namespace moxsdk_2012_0;
    std::size_t seen = 0;
    int major = 0, minor = 0, revision = 0;
    seen += importer.QueryFileVersion(major, minor, revision);
    if (const KMoxHeaderInfo* header = importer.QueryHeaderInfo())
        seen += header->creator.Length() + static_cast<std::size_t>(header->creationTime.year);
    KString camera, resolution;
    double width = 0, height = 0;
    seen += importer.QueryCameraResolution(camera, resolution, width, height);
    KMoxAxisConvention axis = KMoxAxisConvention::AxisZUpRightHanded;
    KMoxLengthUnit unit(1.0, 1.0);
    seen += importer.QueryAxisAndUnit(&axis, &unit);
    TimeMode mode = 0;
    seen += importer.QueryTimeMode(&mode);
    KMoxContentCounts counts;
    seen += importer.QueryContentCounts(&counts);
    const int takes = importer.GetTakeCount();
    for (int i = -1; i <= takes; ++i)
    {
        if (const KMoxTakeSummary* take = importer.GetTakeSummary(i))
            seen += take->name.Length() + take->description.Length();
    }
    seen += importer.GetCurrentTakeName().Length();
    if (const KMoxDocumentInfo* info = importer.GetSceneInfo())
        seen += info->title.Length() + static_cast<std::size_t>(info->GetPropertyCount());
    return seen;
}

// The file at path is written from bytes first (reading a version-5/6 file may append to it).
// Gives the report text as the page would show it (empty when the file did not open).
inline std::string PageRoad(moxsdk_2012_0::KMoxObjectManager& manager, const std::string& path,
                            std::span<const std::uint8_t> bytes)
{
    using namespace moxsdk_2012_0;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    const InformationReport report = BuildInformationReportText(manager, path, IsBinaryFile(path));
    Require(report.opened || report.text.IsEmpty(), "a file that did not open shows no text");

    std::unique_ptr<KMoxImporter, ImporterDeleter> importer(KMoxImporter::Create(&manager, ""));
    if (importer)
    {
        importer->SetReadContentCounts(true);
        importer->SetReadGlobalSettings(true);
        if (importer->InitializeFromStream(std::make_unique<KMoxMemoryStream>(bytes)))
            EveryQuery(*importer);
    }
    return std::string(report.text.View());
}

} // namespace moxfuzz
