// The page's road when memory runs out: each allocation point of the library that the road
// passes is made to fail in turn (once, and from there on), and the road must end with a
// report or with an empty text and a status, leaving the file as it was or with the summary a
// clean reading appends.

#include "facts/InformationReport.h"

#include "core/MoxMemory.h"
#include "io/KMoxObjectManager.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace moxsdk_2012_0;

namespace
{

struct Injection
{
    std::int64_t seen = 0;
    std::int64_t failAt = 0; // 0: none fails
    bool fromThereOn = false;
};
Injection injection;

bool CountingHook(std::size_t)
{
    ++injection.seen;
    if (injection.failAt == 0)
        return true;
    return injection.fromThereOn ? injection.seen < injection.failAt
                                 : injection.seen != injection.failAt;
}

// Sets the hook for one road and removes it again, whatever the road does.
class HookScope
{
public:
    HookScope(std::int64_t failAt, bool fromThereOn)
    {
        injection = Injection{0, failAt, fromThereOn};
        SetMoxAllocationHook(&CountingHook);
    }
    ~HookScope() { SetMoxAllocationHook(nullptr); }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;
};

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}


struct RoadResult
{
    bool managerCreated = false;
    InformationReport report;
};

// The page's road from the object manager onwards, as the extension runs it for one sheet.
RoadResult PageRoad(const std::string& path)
{
    RoadResult result;
    KMoxObjectManagerPtr manager(KMoxObjectManager::Create());
    if (!manager)
        return result;
    result.managerCreated = true;
    result.report = BuildInformationReportText(*manager, path, IsBinaryFile(path));
    return result;
}

class AllocationFailure : public ::testing::TestWithParam<const char*>
{
};

TEST_P(AllocationFailure, EveryAllocationPointOfThePagesRoadFailsWithAStatus)
{
    const std::string sample = std::string(MOX_TEST_FIXTURE_DIR) + "/" + GetParam() + ".mox";
    const std::string path = platform::CurrentDirectory() + platform::PathSeparator() +
                             "allocation-failure-" + GetParam() + ".mox";
    const std::string original = ReadBytes(sample);
    ASSERT_FALSE(original.empty());

    WriteBytes(path, original);
    std::int64_t points = 0;
    RoadResult clean;
    {
        HookScope counting(0, false);
        clean = PageRoad(path);
        points = injection.seen;
    }
    ASSERT_TRUE(clean.managerCreated);
    ASSERT_TRUE(clean.report.opened);
    const std::string cleanAfter = ReadBytes(path);
    ASSERT_GT(points, 0);

    int reports = 0, emptyBoxes = 0, noManager = 0;
    for (const bool fromThereOn : {false, true})
    {
        for (std::int64_t failAt = 1; failAt <= points; ++failAt)
        {
            SCOPED_TRACE(::testing::Message() << "allocation " << failAt << " of " << points
                                              << (fromThereOn ? " and all after it" : " alone"));
            WriteBytes(path, original);
            RoadResult result;
            {
                HookScope failing(failAt, fromThereOn);
                result = PageRoad(path);
            }
            if (!result.managerCreated)
            {
                ++noManager;
            }
            else if (result.report.opened)
            {
                ++reports;
                EXPECT_FALSE(result.report.text.IsEmpty());
            }
            else
            {
                ++emptyBoxes;
                EXPECT_TRUE(result.report.text.IsEmpty());
                EXPECT_FALSE(result.report.failureText.IsEmpty());
            }
            // A summary may have been appended; then it must say what a clean reading's says.
            if (ReadBytes(path) != original)
            {
                EXPECT_EQ(ReadBytes(path).size(), cleanAfter.size());
                EXPECT_EQ(std::string(PageRoad(path).report.text.View()),
                          std::string(clean.report.text.View()));
            }
        }
    }
    platform::RemoveFile(path);
    // Shown in the test log: how the failures ended.
    std::printf("%s: %lld allocation points; %d reports, %d empty boxes, %d without manager\n",
                GetParam(), static_cast<long long>(points), reports, emptyBoxes, noManager);
}

INSTANTIATE_TEST_SUITE_P(Samples, AllocationFailure,
                         ::testing::Values("scene-v71", "scene-v71-ascii", "scene-v70",
                                           "scene-v61-summary", "scene-v58", "names-encodings"),
                         [](const auto& info)
                         {
                             std::string name = info.param;
                             for (char& c : name)
                                 c = c == '-' ? '_' : c;
                             return name;
                         });

} // namespace
