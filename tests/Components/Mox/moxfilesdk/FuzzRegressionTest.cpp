// Replays every file the fuzz targets once found (tests/data/regressions/<target>/) through the
// same road as its target, so that what was fixed stays fixed in every build, sanitizers and
// Windows included.

#include "MoxFuzzRoads.h"
#include "MoxFileWalker.h"

#include "container/KMoxFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// The error_code form of directory_iterator gives no entries for a missing folder instead of
// throwing, so a target with no regression files replays nothing and passes.
std::vector<std::filesystem::path> RegressionFiles(const char* target)
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder =
        std::filesystem::path(MOX_TEST_DATA_DIR) / "regressions" / target;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    // Sorting fixes the replay order, which directory iteration does not guarantee.
    std::sort(files.begin(), files.end());
    return files;
}

// Reads every byte; a file that cannot be opened gives empty bytes.
Bytes ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void ReplayAll(const char* target, const std::function<void(const Bytes&)>& road)
{
    for (const auto& path : RegressionFiles(target))
    {
        // Puts the file's name in any failure message raised while its road runs.
        SCOPED_TRACE(path.filename().string());
        road(ReadAll(path));
    }
}

} // namespace

// Passes when every file goes through without a crash or a failed check; only files that open are
// walked, and the walk's text is thrown away.
TEST(FuzzRegression, ContainerFilesAreWalkedWithoutHarm)
{
    ReplayAll("container",
              [](const Bytes& bytes)
              {
                  moxsdk_2012_0::KMoxFile file;
                  file.SetArraysEnabled(true);
                  std::string text;
                  if (file.OpenReadMemory(bytes.data(), bytes.size(), false, false))
                      moxtest::WalkAllSections(file, text);
              });
}

TEST(FuzzRegression, AsciiLevelTextsAreTokenizedWithoutHarm)
{
    ReplayAll("ascii_tokenizer", [](const Bytes& bytes) { moxfuzz::TokenizerRoad(bytes); });
}

TEST(FuzzRegression, TimeTextsAndPropertyBlocksAreReadWithoutHarm)
{
    // One manager serves every file of this target; the ASSERT stops the test before any replay if
    // Create returned null.
    moxfuzz::ManagerPtr manager(moxsdk_2012_0::KMoxObjectManager::Create());
    ASSERT_TRUE(manager);
    ReplayAll("time_property",
              [&](const Bytes& bytes) { moxfuzz::TimeOrPropertyRoad(*manager, bytes); });
}
