/*
 * Compares the text report built for each fixture file with its stored .report file byte for byte,
 * and checks that a second reading gives the same text. It also covers files that cannot be
 * opened, the test for a binary start, and frame-rate formatting. Fixtures are copied to the
 * current directory before reading because reading can change them. Each copy is removed after its
 * test.
 */
#include "facts/InformationReport.h"

#include "io/KMoxObjectManager.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace moxsdk_2012_0;

namespace
{
// A path that cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reading a version-5 or 6 file may append a summary section to it; tests work on copies.
std::string CopyToTemporary(const std::string& name)
{
    const std::string source = std::string(MOX_TEST_FIXTURE_DIR) + "/" + name;
    const std::string target =
        platform::CurrentDirectory() + platform::PathSeparator() + "report-test-" + name;
    // The trunc flag overwrites an earlier copy. The temporary stream closes at the end of the
    // statement, so the copy is complete before its path is returned.
    std::ofstream(target, std::ios::binary | std::ios::trunc) << ReadBytes(source);
    return target;
}


class ReportOfFixture : public ::testing::TestWithParam<const char*>
{
protected:
    KMoxObjectManagerPtr manager{KMoxObjectManager::Create()};
};

TEST_P(ReportOfFixture, MatchesTheIndependentWritersExpectedBytes)
{
    const std::string name = GetParam();
    const std::string path = CopyToTemporary(name + ".mox");
    const InformationReport report = BuildInformationReportText(*manager, path, IsBinaryFile(path));
    ASSERT_TRUE(report.opened) << report.failureText;
    // The expected text comes from the .report file beside the original fixture, not from the
    // copy.
    EXPECT_EQ(std::string(report.text.View()),
              ReadBytes(std::string(MOX_TEST_FIXTURE_DIR) + "/" + name + ".report"));
    // A second reading (after a possible summary append) gives the same report.
    const InformationReport again = BuildInformationReportText(*manager, path, IsBinaryFile(path));
    EXPECT_EQ(std::string(again.text.View()), std::string(report.text.View()));
    // An ASSERT failure above returns from the test before this line, which leaves the copy
    // behind.
    platform::RemoveFile(path);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReportOfFixture,
                         ::testing::Values("scene-v71", "scene-v71-ascii", "scene-v70",
                                           "scene-v61-summary", "scene-v58", "scene-v71-be",
                                           "names-encodings", "timemode-custom", "noheader-v71"),
                         [](const auto& info)
                         {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-')
                                     c = '_';
                             return n;
                         });

TEST(Report, FilesTheImporterCannotOpenGiveNoTextAndTheImportersReason)
{
    KMoxObjectManagerPtr manager{KMoxObjectManager::Create()};
    const std::string empty = platform::CurrentDirectory() + "/report-test-empty.mox";
    // Constructing and destroying a stream with trunc leaves a file of zero bytes.
    std::ofstream(empty, std::ios::binary | std::ios::trunc);
    // The three cases are a truncated fixture, a zero-byte file and a path that does not exist.
    // All three are read with the binary flag set.
    const std::string cases[] = {
        std::string(MOX_TEST_FIXTURE_DIR) + "/damaged-truncated.mox",
        empty,
        platform::CurrentDirectory() + "/no-such-file.mox",
    };
    for (const std::string& path : cases)
    {
        SCOPED_TRACE(path);
        const InformationReport report = BuildInformationReportText(*manager, path, true);
        EXPECT_FALSE(report.opened);
        EXPECT_TRUE(report.text.IsEmpty());
        // A failed open must still carry a non-empty reason.
        EXPECT_FALSE(report.failureText.IsEmpty());
    }
    // An empty file has no "Binary" in its first bytes: the page enables Notepad for it.
    EXPECT_FALSE(IsBinaryFile(empty));
    platform::RemoveFile(empty);
}

TEST(Report, BinaryTestLooksForBinaryBeforeTheFirstZeroByte)
{
    struct Case
    {
        const char* what;
        const char* start;
        bool binary;
    } cases[] = {
        {"binary magic", "Velmora MOX Binary  ", true},
        {"other accepted magic", "Corvanta MOX Binary ", true},
        {"ASCII header line", "; MOX 7.1.0 project file", false},
        {"zero byte before the word", "Velmora\0MOX Binary", false},
        {"lower case", "velmora mox binary", false},
        {"empty", "", false},
    };
    // IsBinaryFileStart takes a C string, so in the zero-byte case it sees only "Velmora" and
    // never reaches "Binary". The lower-case case shows the match depends on case.
    for (const auto& c : cases)
        EXPECT_EQ(IsBinaryFileStart(c.start), c.binary) << c.what;
}

TEST(FormatFrameRate, OneDecimalAtLeastAndGroupedThousands)
{
#ifndef _WIN32
    // The POSIX side follows LC_NUMERIC; pin it to the C locale's separators.
    setenv("LC_ALL", "C", 1);
#endif
    struct Case
    {
        double fps;
        const char* text;
    } cases[] = {
        {30.0, "30.0"},
        {25.0, "25.0"},
        {29.97002617, "29.9700262"},
        {23.976020936, "23.9760209"},
        {1000.0, "1,000.0"},
        {12.5, "12.5"},
        {0.5, "0.5"},
    };
    // The cases expect at least one decimal place and at most seven, with trailing zeros trimmed.
    // For example, 29.97002617 becomes "29.9700262", 12.5 stays "12.5", 30 becomes "30.0" and 1000
    // is grouped as "1,000.0".
    for (const auto& c : cases)
        EXPECT_EQ(std::string(FormatFrameRate(c.fps).View()), c.text) << c.fps;
}
} // namespace
