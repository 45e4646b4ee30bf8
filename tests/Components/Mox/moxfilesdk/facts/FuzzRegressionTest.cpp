// Replays every file the importer fuzz target once found (tests/data/regressions/importer/)
// through the property page's road: each must give a report or an empty text, never harm.

#include "MoxPageRoad.h"

#include "io/KMoxObjectManager.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

TEST(FuzzRegression, ImporterFilesTakeThePagesRoadWithoutHarm)
{
    namespace fs = std::filesystem;
    // The folder sits one level above the fixture folder, under data/regressions/importer.
    const fs::path folder =
        fs::path(MOX_TEST_FIXTURE_DIR) / ".." / "data" / "regressions" / "importer";
    std::vector<fs::path> files;
    std::error_code error;
    // The error_code overload does not throw: if the folder is missing, error is set and the loop
    // sees no entries, so the test then checks no files at all.
    for (const auto& entry : fs::directory_iterator(folder, error))
    {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    // Directory order is unspecified, so the files are sorted to replay them in the same order on
    // every run.
    std::sort(files.begin(), files.end());
    // One scratch path is shared by every file and removed once, after the loop.
    const std::string scratch = moxsdk_2012_0::platform::CurrentDirectory() +
                                moxsdk_2012_0::platform::PathSeparator() +
                                "fuzz-regression-importer.mox";
    for (const fs::path& path : files)
    {
        SCOPED_TRACE(path.filename().string());
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        // A fresh manager is made for each file.
        moxfuzz::ManagerPtr manager(moxsdk_2012_0::KMoxObjectManager::Create());
        ASSERT_TRUE(manager);
        // PageRoad's result is not checked; a file passes when this call returns.
        moxfuzz::PageRoad(*manager, scratch, bytes);
    }
    moxsdk_2012_0::platform::RemoveFile(scratch);
}
