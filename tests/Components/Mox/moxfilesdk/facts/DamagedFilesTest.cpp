// The page's road over damaged files (the same ones the extension opens under Wine): none may
// harm the process, and each shows no report unless it is a cut ASCII file, whose levels end
// with the file.

#include "MoxDamagedFiles.h"
#include "facts/InformationReport.h"

#include "io/KMoxObjectManager.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

using namespace moxsdk_2012_0;

TEST(DamagedFiles, ShowNoReportAndDoNoHarm)
{
    const std::string path =
        platform::CurrentDirectory() + platform::PathSeparator() + "damaged-file-test.mox";
    int reports = 0, empty = 0;
    for (const auto& file : moxdamaged::DamagedFiles(MOX_TEST_FIXTURE_DIR))
    {
        SCOPED_TRACE(file.name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << file.bytes;
        KMoxObjectManagerPtr manager(KMoxObjectManager::Create());
        const InformationReport report =
            BuildInformationReportText(*manager, path, IsBinaryFile(path));
        if (!file.mayShowReport)
        {
            EXPECT_FALSE(report.opened);
        }
        EXPECT_EQ(report.text.IsEmpty(), !report.opened);
        ++(report.opened ? reports : empty);
    }
    platform::RemoveFile(path);
    std::printf("damaged files: %d shown as empty, %d files that may show one with a report\n",
                empty, reports);
}
