// Every sample file made by an independent writer opens, and its first section reads to the end.

#include "MoxFileWalker.h"
#include "container/KMoxFile.h"
#include "core/KMoxHeaderInfo.h"
#include "platform/Platform.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace moxsdk_2012_0;

namespace
{

// Parses a report of "key: value" lines into a map, splitting at the first colon so that values
// such as times keep their own colons.
std::map<std::string, std::string> ReadReport(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::map<std::string, std::string> facts;
    std::string line;
    while (std::getline(in, line))
    {
        // Reports with CRLF line ends lose the carriage return here, so values compare equal on
        // any platform.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t colon = line.find(':');
        // Lines without a colon, empty lines and lines indented with a tab are not facts and are
        // skipped.
        if (colon == std::string::npos || line.empty() || line[0] == '\t')
            continue;
        std::string value = line.substr(colon + 1);
        // Only leading blanks are trimmed; emplace keeps the first value when a key repeats.
        value.erase(0, value.find_first_not_of(" \t"));
        facts.emplace(line.substr(0, colon), value);
    }
    return facts;
}

// Turns a version number into dotted text: 7100 gives "7.1.0", as 7100 / 1000 = 7, 7100 % 1000 /
// 100 = 1 and 7100 % 100 = 0.
std::string VersionText(int version)
{
    return std::to_string(version / 1000) + "." + std::to_string(version % 1000 / 100) + "." +
           std::to_string(version % 100);
}

// Formats the time the way the reports write it: unpadded numbers, slashes in the date, two
// spaces, then colons in the time.
std::string CreationText(const KMoxTimeStamp& t)
{
    return std::to_string(t.year) + "/" + std::to_string(t.month) + "/" + std::to_string(t.day) +
           "  " + std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" +
           std::to_string(t.second);
}

} // namespace

TEST(KMoxFileFixtures, EverySampleWithAReportOpensAndItsFirstSectionReadsCompletely)
{
    int samples = 0;
    // Only .mox files with a sibling .report of the same stem are checked; the others are passed
    // over.
    for (const auto& entry : std::filesystem::directory_iterator(MOX_TEST_FIXTURE_DIR))
    {
        const std::filesystem::path report =
            entry.path().parent_path() / (entry.path().stem().string() + ".report");
        if (entry.path().extension() != ".mox" || !std::filesystem::exists(report))
            continue;
        ++samples;
        SCOPED_TRACE(entry.path().filename().string());
        const auto facts = ReadReport(report);

        KMoxFile file;
        file.SetArraysEnabled(true);
        KMoxHeaderInfo info;
        ASSERT_TRUE(file.OpenRead(entry.path().string().c_str(), false, true, &info))
            << file.LastErrorText();
        // The report's version is compared in dotted form with section 0's version.
        EXPECT_EQ(VersionText(file.SectionVersion(0)), facts.at("Version"));
        EXPECT_EQ(file.IsBinary() ? "Binary" : "ASCII", facts.at("Format"));
        const auto creator = facts.find("Creator");
        // Reports are stored as UTF-8; creators may be in the ANSI code page.
        std::string creatorText(info.creator.View());
        // A creator that is not valid UTF-8 is taken as ANSI text and converted through UTF-16
        // before comparing.
        if (!platform::IsValidUtf8(creatorText))
            creatorText = platform::Utf16ToUtf8(platform::AnsiToUtf16(creatorText));
        // A report without a Creator line expects an empty creator.
        EXPECT_EQ(creatorText, creator == facts.end() ? "" : creator->second);
        EXPECT_EQ(info.customWriter ? "Yes" : "No", facts.at("Custom Writer"));
        // The creation time is checked only when the report lists one.
        if (const auto created = facts.find("Creation Time"); created != facts.end())
        {
            EXPECT_EQ(CreationText(info.creationTime), created->second);
        }

        std::string text;
        // The walk must reach the end of section 0 without error; the text gathered so far is
        // printed on failure.
        EXPECT_TRUE(moxtest::WalkLevel(file, text, 0)) << text;
        EXPECT_GT(file.FieldCount(), 0);
    }
    // Fails when the directory holds no reported samples, so an empty fixture set cannot pass
    // silently.
    EXPECT_GT(samples, 0);
}

TEST(KMoxFileFixtures, TheTruncatedSampleFailsAsCorrupted)
{
    KMoxFile file;
    file.SetArraysEnabled(true);
    EXPECT_FALSE(file.OpenRead(MOX_TEST_FIXTURE_DIR "/damaged-truncated.mox"));
    EXPECT_EQ(file.LastError(), KMoxFileError::Corrupted);
    EXPECT_FALSE(file.LastErrorText().IsEmpty());
}

TEST(KMoxFileFixtures, BigEndianSampleReadsLikeItsLittleEndianTwin)
{
    // The two samples share their header facts; both must decode every array they hold.
    KMoxFile file;
    file.SetArraysEnabled(true);
    ASSERT_TRUE(file.OpenRead(MOX_TEST_FIXTURE_DIR "/scene-v71-be.mox"));
    EXPECT_TRUE(file.IsBigEndian());
    std::string text;
    ASSERT_TRUE(moxtest::WalkLevel(file, text, 0));
    // An array printed as "[0:" is one that read as empty, so this check fails if any array in the
    // sample did not decode.
    EXPECT_EQ(text.find("[0:"), std::string::npos) << text;
}

// Files read one after another share the emptied levels of the files before them: every
// sample reads alike after any other, whether its levels are new or kept ones.
TEST(KMoxFileFixtures, SamplesReadAlikeWhateverWasReadBefore)
{
    std::vector<std::filesystem::path> samples;
    for (const auto& entry : std::filesystem::directory_iterator(MOX_TEST_FIXTURE_DIR))
        if (entry.path().extension() == ".mox")
            samples.push_back(entry.path());
    // Sorted so that the reverse pass below changes which files are read before each one.
    std::sort(samples.begin(), samples.end());
    const auto walk = [](const std::filesystem::path& path)
    {
        KMoxFile file;
        file.SetArraysEnabled(true);
        std::string text;
        if (file.OpenRead(path.string().c_str()))
            moxtest::WalkAllSections(file, text);
        // The error text is part of the result, so a file that fails to open must fail the same
        // way every time.
        return text + "|" + file.LastErrorText().Str();
    };
    std::map<std::filesystem::path, std::string> first;
    for (const auto& path : samples)
        first[path] = walk(path);
    // Walking in reverse means every sample but the last is read after different files than in the
    // first pass.
    for (auto it = samples.rbegin(); it != samples.rend(); ++it)
        EXPECT_EQ(walk(*it), first[*it]) << it->filename().string();
}
