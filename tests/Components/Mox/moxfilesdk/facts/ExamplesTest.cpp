// The sample scene files of examples/: each readable one gives exactly the report stored beside
// it, the damaged one none, and reading leaves every sample as it was.

#include "facts/InformationReport.h"

#include "io/KMoxObjectManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace moxsdk_2012_0;

namespace
{
std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}


// Reading a writable version-5 or 6 file may append to it: samples are read as copies in a
// folder of the test's own.
class Examples : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 (std::string("mox-examples-") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Reads a copy of the sample twice; the copy must keep the sample's bytes throughout.
    InformationReport ReadTwice(const std::string& name)
    {
        const std::string original = ReadBytes(examples / name);
        const std::filesystem::path copy = folder / name;
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << original;
        const std::string path = copy.string();
        const InformationReport first =
            BuildInformationReportText(*manager, path, IsBinaryFile(path));
        const InformationReport second =
            BuildInformationReportText(*manager, path, IsBinaryFile(path));
        EXPECT_EQ(second.opened, first.opened);
        EXPECT_EQ(std::string(second.text.View()), std::string(first.text.View()));
        EXPECT_TRUE(ReadBytes(copy) == original) << "reading changed the file";
        return first;
    }

    const std::filesystem::path examples{MOX_EXAMPLES_DIR};
    std::filesystem::path folder;
    KMoxObjectManagerPtr manager{KMoxObjectManager::Create()};
};

TEST_F(Examples, EachSampleWithAReportGivesExactlyThatReport)
{
    std::vector<std::string> samples;
    for (const auto& entry : std::filesystem::directory_iterator(examples))
    {
        const std::filesystem::path report =
            std::filesystem::path(entry.path()).replace_extension(".report");
        if (entry.path().extension() == ".mox" && std::filesystem::exists(report))
            samples.push_back(entry.path().filename().string());
    }
    ASSERT_FALSE(samples.empty()) << "no sample with a report in " << examples;
    for (const std::string& name : samples)
    {
        SCOPED_TRACE(name);
        const InformationReport report = ReadTwice(name);
        ASSERT_TRUE(report.opened) << report.failureText;
        EXPECT_EQ(std::string(report.text.View()),
                  ReadBytes(std::filesystem::path(examples / name).replace_extension(".report")));
    }
}

TEST_F(Examples, TheDamagedSampleIsRefused)
{
    const InformationReport report = ReadTwice("damaged.mox");
    EXPECT_FALSE(report.opened);
    EXPECT_TRUE(report.text.IsEmpty());
    EXPECT_FALSE(report.failureText.IsEmpty());
}
} // namespace
